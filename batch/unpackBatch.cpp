#include "batch/unpackBatch.h"

#include "core/ExtDataWriter.h"
#include "core/Log.h"
#include "core/ReplyEngine.h"
#include "core/common.h"

namespace velquin {

namespace {

// Slots of a batch reply.
enum : int32_t {
    HOSTS = 4,
    TOTAL_COUNT = 5,
    TOTAL_AMOUNT = 6,
    CARD_AMOUNTS = 16,
    CARD_COUNTS = 17,
    ADDITIONAL = 21,
    SLOT_COUNT = 22,
};

constexpr size_t kMaxFields = 12;

// Slot of each reply field, by reply command number (B01 = 1 ... B13 = 13). The request
// numbers have rows too; they fill nothing.
constexpr int32_t zor_batch[14][14] = {
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 21, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 10, 11, 7, 8, 9, 21, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 10, 11, 7, 8, 9, 21, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 18, 19, 7, 12, 20, 13, 14, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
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

constexpr int32_t PLAIN = 0;
constexpr int32_t LINES = 6;

// batch_zor_drovo: which slot and part fills which item, in order.
constexpr MappingRow batch_zor_drovo[] = {
    {ResultCode, 2, -1, PLAIN, 0, 1},
    {ResultTxt, 3, -1, PLAIN, 0, 1},
    {CreditCount, TOTAL_COUNT, 0, PLAIN, 0, 1},
    {DebitCount, TOTAL_COUNT, 1, PLAIN, 0, 1},
    {EBTCount, TOTAL_COUNT, 2, PLAIN, 0, 1},
    {GiftCount, TOTAL_COUNT, 3, PLAIN, 0, 1},
    {LoyaltyCount, TOTAL_COUNT, 4, PLAIN, 0, 1},
    {CashCount, TOTAL_COUNT, 5, PLAIN, 0, 1},
    {CHECKCount, TOTAL_COUNT, 6, PLAIN, 0, 1},
    {CreditAmount, TOTAL_AMOUNT, 0, PLAIN, 0, 1},
    {DebitAmount, TOTAL_AMOUNT, 1, PLAIN, 0, 1},
    {EBTAmount, TOTAL_AMOUNT, 2, PLAIN, 0, 1},
    {GiftAmount, TOTAL_AMOUNT, 3, PLAIN, 0, 1},
    {LoyaltyAmount, TOTAL_AMOUNT, 4, PLAIN, 0, 1},
    {CashAmount, TOTAL_AMOUNT, 5, PLAIN, 0, 1},
    {CHECKAmount, TOTAL_AMOUNT, 6, PLAIN, 0, 1},
    {Timestamp, 7, -1, PLAIN, 0, 1},
    {TID, 8, -1, PLAIN, 0, 1},
    {MID, 9, -1, PLAIN, 0, 1},
    {HostTraceNum, HOSTS, 4, PLAIN, 0, 1},
    {BatchNum, HOSTS, 5, PLAIN, 0, 1},
    {AuthCode, HOSTS, 2, PLAIN, 0, 1},
    {HostCode, HOSTS, 3, PLAIN, 0, 1},
    {HostResponse, HOSTS, 0, PLAIN, 0, 1},
    {Message, HOSTS, 1, PLAIN, 0, 1},
    {Line, 11, -1, LINES, 1, 1},
    {SAFUploadedCount, 12, -1, PLAIN, 0, 1},
    {SAFUploadedAmount, 20, -1, PLAIN, 0, 1},
    {SAFFailedCount, 13, -1, PLAIN, 0, 1},
    {SAFFailedTotal, 14, -1, PLAIN, 0, 1},
    {SAFDeletedCount, 15, -1, PLAIN, 0, 1},
    {SAFTotalCount, 18, -1, PLAIN, 0, 1},
    {SAFTotalAmount, 19, -1, PLAIN, 0, 1},
    {VisaAmount, CARD_AMOUNTS, 0, PLAIN, 0, 1},
    {MasterCardAmount, CARD_AMOUNTS, 1, PLAIN, 0, 1},
    {AMEXAmount, CARD_AMOUNTS, 2, PLAIN, 0, 1},
    {DinersAmount, CARD_AMOUNTS, 3, PLAIN, 0, 1},
    {DiscoverAmount, CARD_AMOUNTS, 4, PLAIN, 0, 1},
    {JCBAmount, CARD_AMOUNTS, 5, PLAIN, 0, 1},
    {enRouteAmount, CARD_AMOUNTS, 6, PLAIN, 0, 1},
    {ExtendedAmount, CARD_AMOUNTS, 7, PLAIN, 0, 1},
    {VisaCount, CARD_COUNTS, 0, PLAIN, 0, 1},
    {MasterCardCount, CARD_COUNTS, 1, PLAIN, 0, 1},
    {AMEXCount, CARD_COUNTS, 2, PLAIN, 0, 1},
    {DinersCount, CARD_COUNTS, 3, PLAIN, 0, 1},
    {DiscoverCount, CARD_COUNTS, 4, PLAIN, 0, 1},
    {JCBCount, CARD_COUNTS, 5, PLAIN, 0, 1},
    {enRouteCount, CARD_COUNTS, 6, PLAIN, 0, 1},
    {ExtendedCount, CARD_COUNTS, 7, PLAIN, 0, 1},
};
static_assert(std::size(batch_zor_drovo) == 49);

using Property = std::optional<std::string> BatchResponse::*;

// The response property of each item; Line has none.
constexpr Property kProperties[ITEM_COUNT] = {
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

void setResponseValue(int32_t item, const std::string& value, BatchResponse& response) {
    if (item < 0 || item >= ITEM_COUNT || kProperties[item] == nullptr) return;
    response.*kProperties[item] = value;
}

void logError(int32_t line, const std::string& msg) {
    Log log;
    log.writeLog(LOG_ERROR, "unpackBatch", line, "Velquin::unpackBatch::unpack", msg);
}

void addElement(ExtDataWriter& ext, std::string_view name, std::string_view text) {
    if (!ext.add(name, text))
        logError(__LINE__, "unpackBatch,extra item name is no XML name: " + std::string(name));
}

}  // namespace

int32_t unpackBatch::unpack(int32_t iCommand, const std::vector<std::string>& items,
                            std::unique_ptr<BatchResponse>& response) {
    response = std::make_unique<BatchResponse>();
    if (items.size() > kMaxFields) {
        logError(__LINE__, "unpackBatch response error, fields len > 10");
        return -1;
    }

    ReplySlots slots(SLOT_COUNT);
    slots.place(placementRow(zor_batch, iCommand), items);
    const std::string us(1, common::US);
    for (int32_t slot : {HOSTS, ADDITIONAL}) slots.split(slot, us);
    for (int32_t slot : {TOTAL_COUNT, TOTAL_AMOUNT, CARD_AMOUNTS, CARD_COUNTS})
        slots.split(slot, "=");

    ExtDataWriter ext;
    walkMapping(batch_zor_drovo, slots, [&](const MappingRow& row, const std::string& value) {
        if (row.kind == LINES && !value.empty()) {
            for (const std::string& line : splitKeepEmpty(value, us)) ext.add("Line", line);
        }
        if (row.noProperty != 1) setResponseValue(row.item, value, *response);
    });

    for (const std::string& extra : slots.parts(ADDITIONAL)) {
        size_t eq = extra.find('=');
        if (eq == std::string::npos) continue;
        std::string key = extra.substr(0, eq);
        std::string value = extra.substr(eq + 1);
        if (key == "SAFFAILEDCOUNT") {
            response->SAFFailedCount = value;
        } else if (key == "SAFFAILEDTOTAL") {
            response->SAFFailedTotal = value;
        } else if (key == "FAILEDTRANSNO") {
            response->BatchFailedRefNum = value;
        } else if (key == "FAILEDCOUNT") {
            response->BatchFailedCount = value;
        } else {
            addElement(ext, key == "MM_NAME" ? "MM_Name" : key, value);
        }
    }
    response->ExtData = ext.str();
    return 0;
}

}  // namespace velquin
