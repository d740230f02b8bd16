#pragma once

// The layout of every payment reply, as constant data: where each reply field goes (zor_pay),
// which slot and part fills which response item (pay_zor_drovo), the element names of the
// items (slItemNames) and the element names of the keyed additional items. unpackPayment
// walks these tables with the shared reply engine; nothing here is ever written.

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "core/ReplyEngine.h"

namespace velquin::paytables {

// Reply slots, named like the fields of PAYZOR_struct.
enum PaySlot : int32_t {
    COMMAND = 0,
    VERSION = 1,
    RESPONSE_CODE = 2,
    RESPONSE_MSG = 3,
    HOSTS = 4,
    TRANS_TYPE = 5,
    AMOUNTS = 6,
    ACCOUNTS = 7,
    TRACES = 8,
    AVSS = 9,
    COMMERCIALS = 10,
    MOTOS = 11,
    ADDITIONS = 12,
    CHECKS = 13,
    SLOT_COUNT = 14,
};

// A reply has at most this many fields (T01 uses them all).
inline constexpr size_t kMaxFields = 13;

// Slot of each reply field, by reply command number. The even rows are the request numbers;
// their first field is dropped and the rest go to slot 0, which feeds nothing.
inline constexpr int32_t zor_pay[14][13] = {
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},  // T01 credit
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 0, 0, 0},  // T03 debit
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 0, 0, 0},  // T05 EBT
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 0, 0, 0},  // T07 gift
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 0, 0, 0},  // T09 loyalty
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 8, 12, 0, 0, 0, 0},  // T11 cash
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 13, 8, 12, 0, 0, 0},  // T13 check
};

// Items of a payment response.
enum PAYZORDROVO : int32_t {
    AuthCode,
    ApprovedAmount,
    AvsResponse,
    BogusAccountNum,
    CardType,
    CvResponse,
    HostCode,
    HostResponse,
    Message,
    RefNum,
    RawResponse,
    RemainingBalance,
    ExtraBalance,
    RequestedAmount,
    ResultCode,
    ResultTxt,
    Timestamp,
    SignatureResponse,
    PLCardPresent,
    PLStreet,
    PLEntryMode,
    PLNameOnCard,
    PLZip,
    PLPONumber,
    PLCustCode,
    AmountDue,
    TipAmount,
    CashBackAmout,
    MerchantFee,
    TaxAmount,
    ExpDate,
    EBTFoodStampVoucher,
    VoucherNum,
    NewAccountNo,
    CVVMessage,
    CheckSaleType,
    CheckRoutingNum,
    CheckNum,
    CheckType,
    CheckIDType,
    CheckIDValue,
    Birth,
    PhoneNum,
    ECRRefNum,
    AVSMessgae,
    TaxExempt,
    TaxExemptID,
    MerchantTaxID,
    DestinationZipCode,
    ProductDescription,
    MOTOECommerceMode,
    MOTOECommerceTransType,
    ECommerceSecureType,
    MOTOECommerceOrderNum,
    Installments,
    CurrentInstallment,
    HostTraceNum,
    BatchNum,
    TableNum,
    GuestNum,
    TicketNum,
    ITEM_COUNT
};

// Element name of each item: its own name, except EBTFoodStampVoucher.
inline constexpr std::array<std::string_view, ITEM_COUNT> slItemNames = {
    "AuthCode",
    "ApprovedAmount",
    "AvsResponse",
    "BogusAccountNum",
    "CardType",
    "CvResponse",
    "HostCode",
    "HostResponse",
    "Message",
    "RefNum",
    "RawResponse",
    "RemainingBalance",
    "ExtraBalance",
    "RequestedAmount",
    "ResultCode",
    "ResultTxt",
    "Timestamp",
    "SignatureResponse",
    "PLCardPresent",
    "PLStreet",
    "PLEntryMode",
    "PLNameOnCard",
    "PLZip",
    "PLPONumber",
    "PLCustCode",
    "AmountDue",
    "TipAmount",
    "CashBackAmout",
    "MerchantFee",
    "TaxAmount",
    "ExpDate",
    "EBTType",
    "VoucherNum",
    "NewAccountNo",
    "CVVMessage",
    "CheckSaleType",
    "CheckRoutingNum",
    "CheckNum",
    "CheckType",
    "CheckIDType",
    "CheckIDValue",
    "Birth",
    "PhoneNum",
    "ECRRefNum",
    "AVSMessgae",
    "TaxExempt",
    "TaxExemptID",
    "MerchantTaxID",
    "DestinationZipCode",
    "ProductDescription",
    "MOTOECommerceMode",
    "MOTOECommerceTransType",
    "ECommerceSecureType",
    "MOTOECommerceOrderNum",
    "Installments",
    "CurrentInstallment",
    "HostTraceNum",
    "BatchNum",
    "TableNum",
    "GuestNum",
    "TicketNum",
};

// Conversion kinds of the mapping rows.
inline constexpr int32_t KIND_PLAIN = 0;
inline constexpr int32_t KIND_FALLBACK = 1;  // a short value gives way to a second one
inline constexpr int32_t KIND_CARD = 2;      // two-digit card code -> card name
inline constexpr int32_t KIND_BALANCE = 3;   // as plain
inline constexpr int32_t KIND_SUM = 4;       // the sum of two amounts
inline constexpr int32_t KIND_EBT = 5;       // as plain
inline constexpr int32_t KIND_LAST = 5;

// pay_zor_drovo: row n fills item n. Rows with no-property 1 become ExtData elements.
inline constexpr MappingRow pay_zor_drovo[] = {
    {AuthCode, HOSTS, 2, KIND_PLAIN, 0, 1},
    {ApprovedAmount, AMOUNTS, 0, KIND_PLAIN, 0, 1},
    {AvsResponse, AVSS, 0, KIND_PLAIN, 0, 1},
    {BogusAccountNum, ACCOUNTS, 0, KIND_FALLBACK, 0, 1, CHECKS, 2},
    {CardType, ACCOUNTS, 6, KIND_CARD, 0, 1},
    {CvResponse, ACCOUNTS, 8, KIND_PLAIN, 0, 1},
    {HostCode, HOSTS, 3, KIND_PLAIN, 0, 1},
    {HostResponse, HOSTS, 0, KIND_PLAIN, 0, 1},
    {Message, HOSTS, 1, KIND_PLAIN, 0, 1},
    {RefNum, TRACES, 0, KIND_PLAIN, 0, 1},
    {RawResponse, -1, -1, KIND_PLAIN, 0, 0},
    {RemainingBalance, AMOUNTS, 6, KIND_BALANCE, 0, 1},
    {ExtraBalance, AMOUNTS, 7, KIND_BALANCE, 0, 1},
    {RequestedAmount, AMOUNTS, 0, KIND_SUM, 0, 1, AMOUNTS, 1},
    {ResultCode, RESPONSE_CODE, -1, KIND_PLAIN, 0, 1},
    {ResultTxt, RESPONSE_MSG, -1, KIND_PLAIN, 0, 1},
    {Timestamp, TRACES, 2, KIND_PLAIN, 0, 1},
    {SignatureResponse, -1, -1, KIND_PLAIN, 1, 0},
    {PLCardPresent, ACCOUNTS, 10, KIND_PLAIN, 1, 1},
    {PLStreet, -1, -1, KIND_PLAIN, 1, 0},
    {PLEntryMode, ACCOUNTS, 1, KIND_PLAIN, 1, 1},
    {PLNameOnCard, ACCOUNTS, 7, KIND_PLAIN, 1, 1},
    {PLZip, CHECKS, 9, KIND_PLAIN, 1, 1},
    {PLPONumber, COMMERCIALS, 0, KIND_PLAIN, 1, 1},
    {PLCustCode, COMMERCIALS, 1, KIND_PLAIN, 1, 1},
    {AmountDue, AMOUNTS, 1, KIND_PLAIN, 1, 1},
    {TipAmount, AMOUNTS, 2, KIND_PLAIN, 1, 1},
    {CashBackAmout, AMOUNTS, 3, KIND_PLAIN, 1, 1},
    {MerchantFee, AMOUNTS, 4, KIND_PLAIN, 1, 1},
    {TaxAmount, AMOUNTS, 5, KIND_PLAIN, 1, 1},
    {ExpDate, ACCOUNTS, 2, KIND_PLAIN, 1, 1},
    {EBTFoodStampVoucher, ACCOUNTS, 3, KIND_EBT, 1, 1},
    {VoucherNum, ACCOUNTS, 4, KIND_PLAIN, 1, 1},
    {NewAccountNo, ACCOUNTS, 5, KIND_PLAIN, 1, 1},
    {CVVMessage, ACCOUNTS, 9, KIND_PLAIN, 1, 1},
    {CheckSaleType, CHECKS, 0, KIND_PLAIN, 1, 1},
    {CheckRoutingNum, CHECKS, 1, KIND_PLAIN, 1, 1},
    {CheckNum, CHECKS, 3, KIND_PLAIN, 1, 1},
    {CheckType, CHECKS, 4, KIND_PLAIN, 1, 1},
    {CheckIDType, CHECKS, 5, KIND_PLAIN, 1, 1},
    {CheckIDValue, CHECKS, 6, KIND_PLAIN, 1, 1},
    {Birth, CHECKS, 7, KIND_PLAIN, 1, 1},
    {PhoneNum, CHECKS, 8, KIND_PLAIN, 1, 1},
    {ECRRefNum, TRACES, 1, KIND_PLAIN, 1, 1},
    {AVSMessgae, AVSS, 1, KIND_PLAIN, 1, 1},
    {TaxExempt, COMMERCIALS, 2, KIND_PLAIN, 1, 1},
    {TaxExemptID, COMMERCIALS, 3, KIND_PLAIN, 1, 1},
    {MerchantTaxID, COMMERCIALS, 4, KIND_PLAIN, 1, 1},
    {DestinationZipCode, COMMERCIALS, 5, KIND_PLAIN, 1, 1},
    {ProductDescription, COMMERCIALS, 6, KIND_PLAIN, 1, 1},
    {MOTOECommerceMode, MOTOS, 0, KIND_PLAIN, 1, 1},
    {MOTOECommerceTransType, MOTOS, 1, KIND_PLAIN, 1, 1},
    {ECommerceSecureType, MOTOS, 2, KIND_PLAIN, 1, 1},
    {MOTOECommerceOrderNum, MOTOS, 3, KIND_PLAIN, 1, 1},
    {Installments, MOTOS, 4, KIND_PLAIN, 1, 1},
    {CurrentInstallment, MOTOS, 5, KIND_PLAIN, 1, 1},
    {HostTraceNum, HOSTS, 4, KIND_PLAIN, 1, 1},
    {BatchNum, HOSTS, 5, KIND_PLAIN, 1, 1},
};
static_assert(std::size(pay_zor_drovo) == 58);

constexpr bool rowsFillTheirOwnItem() {
    for (size_t i = 0; i < std::size(pay_zor_drovo); ++i)
        if (pay_zor_drovo[i].item != static_cast<int32_t>(i)) return false;
    return true;
}
static_assert(rowsFillTheirOwnItem());

// Keys of the additional group that give an element of another name. "ADDLRSPDATA",
// "APPPN" and "SIGNDATA" are treated apart.

inline constexpr RenamedKey kRenamedKeys[] = {
    {"TABLE", "TableNum"},
    {"GUEST", "GuestNum"},
    {"TICKET", "TicketNum"},
    {"DISAMT", "DisamtNum"},
    {"CHGAMT", "ChgamtNum"},
    {"SIGNSTATUS", "SignStatusNum"},
    {"FPS", "FPSOffline"},
    {"FPSSIGN", "FPSSignStatusNum"},
    {"FPSRECEIPT", "FPSReceiptModeNum"},
    {"REPORTSTATUS", "ReportStatusNum"},
    {"TOKEN", "Token"},
    {"PRINTLINE1", "PrintLine1"},
    {"PRINTLINE2", "PrintLine2"},
    {"PRINTLINE3", "PrintLine3"},
    {"PRINTLINE4", "PrintLine4"},
    {"PRINTLINE5", "PrintLine5"},
    {"MM_NAME", "MM_Name"},
    {"EWICBENEFITEXPD", "eWICBenefitEXPD"},
    {"EWICBALANCE", "eWICBalance"},
    {"EWICDETAIL", "eWICDetail"},
    {"SETTLEMENTDATE", "SettlementDate"},
    {"HOSTECHODATA", "HostEchoData"},
    {"PINSTATUSNUM", "PINStatusNum"},
};

inline constexpr std::string_view kAddlRspDataKey = "ADDLRSPDATA";
inline constexpr std::string_view kAppPnKey = "APPPN";
inline constexpr std::string_view kSignDataKey = "SIGNDATA";

}  // namespace velquin::paytables
