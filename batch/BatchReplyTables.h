#pragma once

// The layout of every batch reply, as constant data: where each reply field goes
// (zor_batch), which slot and part fills which response item (batch_zor_drovo) and the
// response property of each item. unpackBatch walks these tables with the shared reply
// engine; nothing here is ever written.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "core/ReplyEngine.h"
#include "velquin/BatchResponse.h"

namespace velquin::batchtables {

// Reply slots. Every field of a reply lands in one of them; slot 0 collects the fields
// beyond a reply's layout and feeds nothing.
namespace slot {
enum Slot : int32_t {
    COMMAND = 0,
    VERSION = 1,
    RESPONSE_CODE = 2,
    RESPONSE_MSG = 3,
    HOSTS = 4,         // host group
    TOTAL_COUNT = 5,   // counts per tender, "=" between
    TOTAL_AMOUNT = 6,  // amounts per tender, "=" between
    TIMESTAMP = 7,
    TID = 8,
    MID = 9,
    LINE_NUMBER = 10,  // number of lines (not used)
    LINE_MSG = 11,     // lines of text, US between
    SAF_UPLOADED_COUNT = 12,
    SAF_FAILED_COUNT = 13,
    SAF_FAILED_TOTAL = 14,
    SAF_DELETED_COUNT = 15,
    CARD_AMOUNTS = 16,  // amounts per card brand, "=" between
    CARD_COUNTS = 17,   // counts per card brand, "=" between
    SAF_TOTAL_COUNT = 18,
    SAF_TOTAL_AMOUNT = 19,
    SAF_UPLOADED_AMOUNT = 20,
    ADDITIONAL = 21,  // KEY=value items
    SLOT_COUNT = 22,
};
}  // namespace slot

inline constexpr size_t kMaxFields = 12;

// Slot of each reply field, by reply command number (B01 = 1 ... B13 = 13). The request
// numbers have rows too; they fill nothing.
inline constexpr int32_t zor_batch[14][14] = {
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B00
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 21, 0, 0, 0},       // B01 batch close
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B02
    {0, 1, 2, 3, 4, 10, 11, 7, 8, 9, 21, 0, 0, 0},     // B03 force batch close
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B04
    {0, 1, 2, 3, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B05 batch clear
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B06
    {0, 1, 2, 3, 4, 10, 11, 7, 8, 9, 21, 0, 0, 0},     // B07 purge batch
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B08
    {0, 1, 2, 3, 18, 19, 7, 12, 20, 13, 14, 0, 0, 0},  // B09 SAF upload
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B10
    {0, 1, 2, 3, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B11 delete SAF file
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // B12
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // B13 delete transaction
};

// Items of a batch response (BATCHZORDROVO).
enum BATCHZORDROVO : int32_t {
    ResultCode,
    ResultTxt,
    CreditCount,
    CreditAmount,
    DebitCount,
    DebitAmount,
    EBTCount,
    EBTAmount,
    GiftCount,
    GiftAmount,
    LoyaltyCount,
    LoyaltyAmount,
    CashCount,
    CashAmount,
    CHECKCount,
    CHECKAmount,
    Timestamp,
    TID,
    MID,
    HostTraceNum,
    BatchNum,
    AuthCode,
    HostCode,
    HostResponse,
    Message,
    Line,
    VisaAmount,
    VisaCount,
    MasterCardAmount,
    MasterCardCount,
    AMEXAmount,
    AMEXCount,
    DinersAmount,
    DinersCount,
    DiscoverAmount,
    DiscoverCount,
    JCBAmount,
    JCBCount,
    enRouteAmount,
    enRouteCount,
    ExtendedAmount,
    ExtendedCount,
    SAFUploadedCount,
    SAFUploadedAmount,
    SAFFailedTotal,
    SAFFailedCount,
    SAFDeletedCount,
    SAFTotalCount,
    SAFTotalAmount,
    BatchFailedTransNO,
    BatchFailedCount,
    ITEM_COUNT
};

// How a mapping row converts its value.
enum Kind : int32_t {
    KIND_PLAIN = 0,
    KIND_LINES = 6,  // every US-separated part also becomes a "Line" element of ExtData
};

// batch_zor_drovo: which slot and part fills which item, in order.
inline constexpr MappingRow batch_zor_drovo[] = {
    {ResultCode, slot::RESPONSE_CODE, -1, KIND_PLAIN, 0, 1},
    {ResultTxt, slot::RESPONSE_MSG, -1, KIND_PLAIN, 0, 1},
    {CreditCount, slot::TOTAL_COUNT, 0, KIND_PLAIN, 0, 1},
    {DebitCount, slot::TOTAL_COUNT, 1, KIND_PLAIN, 0, 1},
    {EBTCount, slot::TOTAL_COUNT, 2, KIND_PLAIN, 0, 1},
    {GiftCount, slot::TOTAL_COUNT, 3, KIND_PLAIN, 0, 1},
    {LoyaltyCount, slot::TOTAL_COUNT, 4, KIND_PLAIN, 0, 1},
    {CashCount, slot::TOTAL_COUNT, 5, KIND_PLAIN, 0, 1},
    {CHECKCount, slot::TOTAL_COUNT, 6, KIND_PLAIN, 0, 1},
    {CreditAmount, slot::TOTAL_AMOUNT, 0, KIND_PLAIN, 0, 1},
    {DebitAmount, slot::TOTAL_AMOUNT, 1, KIND_PLAIN, 0, 1},
    {EBTAmount, slot::TOTAL_AMOUNT, 2, KIND_PLAIN, 0, 1},
    {GiftAmount, slot::TOTAL_AMOUNT, 3, KIND_PLAIN, 0, 1},
    {LoyaltyAmount, slot::TOTAL_AMOUNT, 4, KIND_PLAIN, 0, 1},
    {CashAmount, slot::TOTAL_AMOUNT, 5, KIND_PLAIN, 0, 1},
    {CHECKAmount, slot::TOTAL_AMOUNT, 6, KIND_PLAIN, 0, 1},
    {Timestamp, slot::TIMESTAMP, -1, KIND_PLAIN, 0, 1},
    {TID, slot::TID, -1, KIND_PLAIN, 0, 1},
    {MID, slot::MID, -1, KIND_PLAIN, 0, 1},
    {HostTraceNum, slot::HOSTS, 4, KIND_PLAIN, 0, 1},
    {BatchNum, slot::HOSTS, 5, KIND_PLAIN, 0, 1},
    {AuthCode, slot::HOSTS, 2, KIND_PLAIN, 0, 1},
    {HostCode, slot::HOSTS, 3, KIND_PLAIN, 0, 1},
    {HostResponse, slot::HOSTS, 0, KIND_PLAIN, 0, 1},
    {Message, slot::HOSTS, 1, KIND_PLAIN, 0, 1},
    {Line, slot::LINE_MSG, -1, KIND_LINES, 1, 1},
    {SAFUploadedCount, slot::SAF_UPLOADED_COUNT, -1, KIND_PLAIN, 0, 1},
    {SAFUploadedAmount, slot::SAF_UPLOADED_AMOUNT, -1, KIND_PLAIN, 0, 1},
    {SAFFailedCount, slot::SAF_FAILED_COUNT, -1, KIND_PLAIN, 0, 1},
    {SAFFailedTotal, slot::SAF_FAILED_TOTAL, -1, KIND_PLAIN, 0, 1},
    {SAFDeletedCount, slot::SAF_DELETED_COUNT, -1, KIND_PLAIN, 0, 1},
    {SAFTotalCount, slot::SAF_TOTAL_COUNT, -1, KIND_PLAIN, 0, 1},
    {SAFTotalAmount, slot::SAF_TOTAL_AMOUNT, -1, KIND_PLAIN, 0, 1},
    {VisaAmount, slot::CARD_AMOUNTS, 0, KIND_PLAIN, 0, 1},
    {MasterCardAmount, slot::CARD_AMOUNTS, 1, KIND_PLAIN, 0, 1},
    {AMEXAmount, slot::CARD_AMOUNTS, 2, KIND_PLAIN, 0, 1},
    {DinersAmount, slot::CARD_AMOUNTS, 3, KIND_PLAIN, 0, 1},
    {DiscoverAmount, slot::CARD_AMOUNTS, 4, KIND_PLAIN, 0, 1},
    {JCBAmount, slot::CARD_AMOUNTS, 5, KIND_PLAIN, 0, 1},
    {enRouteAmount, slot::CARD_AMOUNTS, 6, KIND_PLAIN, 0, 1},
    {ExtendedAmount, slot::CARD_AMOUNTS, 7, KIND_PLAIN, 0, 1},
    {VisaCount, slot::CARD_COUNTS, 0, KIND_PLAIN, 0, 1},
    {MasterCardCount, slot::CARD_COUNTS, 1, KIND_PLAIN, 0, 1},
    {AMEXCount, slot::CARD_COUNTS, 2, KIND_PLAIN, 0, 1},
    {DinersCount, slot::CARD_COUNTS, 3, KIND_PLAIN, 0, 1},
    {DiscoverCount, slot::CARD_COUNTS, 4, KIND_PLAIN, 0, 1},
    {JCBCount, slot::CARD_COUNTS, 5, KIND_PLAIN, 0, 1},
    {enRouteCount, slot::CARD_COUNTS, 6, KIND_PLAIN, 0, 1},
    {ExtendedCount, slot::CARD_COUNTS, 7, KIND_PLAIN, 0, 1},
};
static_assert(std::size(batch_zor_drovo) == 49);

using Property = std::optional<std::string> BatchResponse::*;

// The response property of each item; Line has none.
inline constexpr Property kProperties[ITEM_COUNT] = {
    &BatchResponse::ResultCode,
    &BatchResponse::ResultTxt,
    &BatchResponse::CreditCount,
    &BatchResponse::CreditAmount,
    &BatchResponse::DebitCount,
    &BatchResponse::DebitAmount,
    &BatchResponse::EBTCount,
    &BatchResponse::EBTAmount,
    &BatchResponse::GiftCount,
    &BatchResponse::GiftAmount,
    &BatchResponse::LoyaltyCount,
    &BatchResponse::LoyaltyAmount,
    &BatchResponse::CashCount,
    &BatchResponse::CashAmount,
    &BatchResponse::CHECKCount,
    &BatchResponse::CHECKAmount,
    &BatchResponse::Timestamp,
    &BatchResponse::TID,
    &BatchResponse::MID,
    &BatchResponse::HostTraceNum,
    &BatchResponse::BatchNum,
    &BatchResponse::AuthCode,
    &BatchResponse::HostCode,
    &BatchResponse::HostResponse,
    &BatchResponse::Message,
    nullptr,
    &BatchResponse::VisaAmount,
    &BatchResponse::VisaCount,
    &BatchResponse::MasterCardAmount,
    &BatchResponse::MasterCardCount,
    &BatchResponse::AMEXAmount,
    &BatchResponse::AMEXCount,
    &BatchResponse::DinersAmount,
    &BatchResponse::DinersCount,
    &BatchResponse::DiscoverAmount,
    &BatchResponse::DiscoverCount,
    &BatchResponse::JCBAmount,
    &BatchResponse::JCBCount,
    &BatchResponse::enRouteAmount,
    &BatchResponse::enRouteCount,
    &BatchResponse::ExtendedAmount,
    &BatchResponse::ExtendedCount,
    &BatchResponse::SAFUploadedCount,
    &BatchResponse::SAFUploadedAmount,
    &BatchResponse::SAFFailedTotal,
    &BatchResponse::SAFFailedCount,
    &BatchResponse::SAFDeletedCount,
    &BatchResponse::SAFTotalCount,
    &BatchResponse::SAFTotalAmount,
    &BatchResponse::BatchFailedRefNum,
    &BatchResponse::BatchFailedCount,
};

// Keys of the additional group that unpackBatch stores under another name: as properties,
// or renamed; any other key names its element itself (the renames every other family makes,
// kCommonRenamedKeys, do not apply here).
inline constexpr RenamedKey kRenamedKeys[] = {
    {"SAFFAILEDCOUNT", "SAFFailedCount"},
    {"SAFFAILEDTOTAL", "SAFFailedTotal"},
    {"FAILEDTRANSNO", "BatchFailedRefNum"},
    {"FAILEDCOUNT", "BatchFailedCount"},
    {"MM_NAME", "MM_Name"},
};

}  // namespace velquin::batchtables
