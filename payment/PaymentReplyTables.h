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
namespace slot {
enum Slot : int32_t {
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
}  // namespace slot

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

// How a mapping row converts its value.
enum Kind : int32_t {
    KIND_PLAIN = 0,
    KIND_FALLBACK = 1,  // a short value gives way to a second one
    KIND_CARD = 2,      // two-digit card code -> card name
    KIND_BALANCE = 3,   // as plain
    KIND_SUM = 4,       // the sum of two amounts
    KIND_EBT = 5,       // as plain
    KIND_LAST = 5,
};

// pay_zor_drovo: row n fills item n. Rows with no-property 1 become ExtData elements.
inline constexpr MappingRow pay_zor_drovo[] = {
    {AuthCode, slot::HOSTS, 2, KIND_PLAIN, 0, 1},
    {ApprovedAmount, slot::AMOUNTS, 0, KIND_PLAIN, 0, 1},
    {AvsResponse, slot::AVSS, 0, KIND_PLAIN, 0, 1},
    {BogusAccountNum, slot::ACCOUNTS, 0, KIND_FALLBACK, 0, 1, slot::CHECKS, 2},
    {CardType, slot::ACCOUNTS, 6, KIND_CARD, 0, 1},
    {CvResponse, slot::ACCOUNTS, 8, KIND_PLAIN, 0, 1},
    {HostCode, slot::HOSTS, 3, KIND_PLAIN, 0, 1},
    {HostResponse, slot::HOSTS, 0, KIND_PLAIN, 0, 1},
    {Message, slot::HOSTS, 1, KIND_PLAIN, 0, 1},
    {RefNum, slot::TRACES, 0, KIND_PLAIN, 0, 1},
    {RawResponse, -1, -1, KIND_PLAIN, 0, 0},
    {RemainingBalance, slot::AMOUNTS, 6, KIND_BALANCE, 0, 1},
    {ExtraBalance, slot::AMOUNTS, 7, KIND_BALANCE, 0, 1},
    {RequestedAmount, slot::AMOUNTS, 0, KIND_SUM, 0, 1, slot::AMOUNTS, 1},
    {ResultCode, slot::RESPONSE_CODE, -1, KIND_PLAIN, 0, 1},
    {ResultTxt, slot::RESPONSE_MSG, -1, KIND_PLAIN, 0, 1},
    {Timestamp, slot::TRACES, 2, KIND_PLAIN, 0, 1},
    {SignatureResponse, -1, -1, KIND_PLAIN, 1, 0},
    {PLCardPresent, slot::ACCOUNTS, 10, KIND_PLAIN, 1, 1},
    {PLStreet, -1, -1, KIND_PLAIN, 1, 0},
    {PLEntryMode, slot::ACCOUNTS, 1, KIND_PLAIN, 1, 1},
    {PLNameOnCard, slot::ACCOUNTS, 7, KIND_PLAIN, 1, 1},
    {PLZip, slot::CHECKS, 9, KIND_PLAIN, 1, 1},
    {PLPONumber, slot::COMMERCIALS, 0, KIND_PLAIN, 1, 1},
    {PLCustCode, slot::COMMERCIALS, 1, KIND_PLAIN, 1, 1},
    {AmountDue, slot::AMOUNTS, 1, KIND_PLAIN, 1, 1},
    {TipAmount, slot::AMOUNTS, 2, KIND_PLAIN, 1, 1},
    {CashBackAmout, slot::AMOUNTS, 3, KIND_PLAIN, 1, 1},
    {MerchantFee, slot::AMOUNTS, 4, KIND_PLAIN, 1, 1},
    {TaxAmount, slot::AMOUNTS, 5, KIND_PLAIN, 1, 1},
    {ExpDate, slot::ACCOUNTS, 2, KIND_PLAIN, 1, 1},
    {EBTFoodStampVoucher, slot::ACCOUNTS, 3, KIND_EBT, 1, 1},
    {VoucherNum, slot::ACCOUNTS, 4, KIND_PLAIN, 1, 1},
    {NewAccountNo, slot::ACCOUNTS, 5, KIND_PLAIN, 1, 1},
    {CVVMessage, slot::ACCOUNTS, 9, KIND_PLAIN, 1, 1},
    {CheckSaleType, slot::CHECKS, 0, KIND_PLAIN, 1, 1},
    {CheckRoutingNum, slot::CHECKS, 1, KIND_PLAIN, 1, 1},
    {CheckNum, slot::CHECKS, 3, KIND_PLAIN, 1, 1},
    {CheckType, slot::CHECKS, 4, KIND_PLAIN, 1, 1},
    {CheckIDType, slot::CHECKS, 5, KIND_PLAIN, 1, 1},
    {CheckIDValue, slot::CHECKS, 6, KIND_PLAIN, 1, 1},
    {Birth, slot::CHECKS, 7, KIND_PLAIN, 1, 1},
    {PhoneNum, slot::CHECKS, 8, KIND_PLAIN, 1, 1},
    {ECRRefNum, slot::TRACES, 1, KIND_PLAIN, 1, 1},
    {AVSMessgae, slot::AVSS, 1, KIND_PLAIN, 1, 1},
    {TaxExempt, slot::COMMERCIALS, 2, KIND_PLAIN, 1, 1},
    {TaxExemptID, slot::COMMERCIALS, 3, KIND_PLAIN, 1, 1},
    {MerchantTaxID, slot::COMMERCIALS, 4, KIND_PLAIN, 1, 1},
    {DestinationZipCode, slot::COMMERCIALS, 5, KIND_PLAIN, 1, 1},
    {ProductDescription, slot::COMMERCIALS, 6, KIND_PLAIN, 1, 1},
    {MOTOECommerceMode, slot::MOTOS, 0, KIND_PLAIN, 1, 1},
    {MOTOECommerceTransType, slot::MOTOS, 1, KIND_PLAIN, 1, 1},
    {ECommerceSecureType, slot::MOTOS, 2, KIND_PLAIN, 1, 1},
    {MOTOECommerceOrderNum, slot::MOTOS, 3, KIND_PLAIN, 1, 1},
    {Installments, slot::MOTOS, 4, KIND_PLAIN, 1, 1},
    {CurrentInstallment, slot::MOTOS, 5, KIND_PLAIN, 1, 1},
    {HostTraceNum, slot::HOSTS, 4, KIND_PLAIN, 1, 1},
    {BatchNum, slot::HOSTS, 5, KIND_PLAIN, 1, 1},
};
static_assert(std::size(pay_zor_drovo) == 58);

constexpr bool rowsFillTheirOwnItem() {
    for (size_t i = 0; i < std::size(pay_zor_drovo); ++i)
        if (pay_zor_drovo[i].item != static_cast<int32_t>(i)) return false;
    return true;
}
static_assert(rowsFillTheirOwnItem());

// Keys of the additional group that payment replies alone rename (besides
// kCommonRenamedKeys). "ADDLRSPDATA", "APPPN" and "SIGNDATA" are treated apart.
inline constexpr RenamedKey kRenamedKeys[] = {
    {"PRINTLINE1", "PrintLine1"},         {"PRINTLINE2", "PrintLine2"},
    {"PRINTLINE3", "PrintLine3"},         {"PRINTLINE4", "PrintLine4"},
    {"PRINTLINE5", "PrintLine5"},         {"EWICBENEFITEXPD", "eWICBenefitEXPD"},
    {"EWICBALANCE", "eWICBalance"},       {"EWICDETAIL", "eWICDetail"},
    {"SETTLEMENTDATE", "SettlementDate"}, {"HOSTECHODATA", "HostEchoData"},
    {"PINSTATUSNUM", "PINStatusNum"},
};

inline constexpr std::string_view kAddlRspDataKey = "ADDLRSPDATA";
inline constexpr std::string_view kAppPnKey = "APPPN";
inline constexpr std::string_view kSignDataKey = "SIGNDATA";

}  // namespace velquin::paytables
