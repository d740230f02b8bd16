/*
 * Fills a BatchResponse from the fields of a reply in two passes over shared slots. The first pass
 * places the fields by command number, splits the grouped slots and lets the mapping table assign
 * the properties. The second reads the KEY=value items of the additional group. Both add elements
 * to one ExtData writer, whose text is stored last.
 */
#include "batch/unpackBatch.h"

#include "batch/BatchReplyTables.h"
#include "core/ExtDataWriter.h"
#include "core/ReplyEngine.h"
#include "core/common.h"
#include "log/Log.h"

namespace velquin {

namespace {

using namespace batchtables;

// The range test must come before the table lookup. Line, item 25, has a null entry and is skipped
// here; its text goes to ExtData.
void setResponseValue(int32_t item, const std::string& value, BatchResponse& response) {
    if (item < 0 || item >= ITEM_COUNT || kProperties[item] == nullptr) return;
    response.*kProperties[item] = value;
}

void logError(int32_t line, const std::string& msg) {
    writeErrorRecord("unpackBatch", line, "Velquin::unpackBatch::unpack", msg);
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

    ReplySlots slots(slot::SLOT_COUNT);
    // The command picks the row, so one position can mean different things: the sixth field lands
    // in slot 5 (TOTAL_COUNT) for B01 but in slot 10 (LINE_NUMBER) for B03.
    slots.place(placementRow(zor_batch, iCommand), items);
    const std::string us(1, common::US);
    for (int32_t s : {slot::HOSTS, slot::ADDITIONAL}) slots.split(s, us);
    // Must precede the walk, whose rows pick parts by index: "2=1" in TOTAL_COUNT gives
    // CreditCount "2" and DebitCount "1".
    for (int32_t s : {slot::TOTAL_COUNT, slot::TOTAL_AMOUNT, slot::CARD_AMOUNTS, slot::CARD_COUNTS})
        slots.split(s, "=");

    ExtDataWriter ext;
    walkMapping(batch_zor_drovo, slots, [&](const MappingRow& row, const std::string& value) {
        if (row.kind == KIND_LINES && !value.empty()) {
            for (const std::string& line : splitKeepEmpty(value, us)) ext.add("Line", line);
        }
        if (row.noProperty != 1) setResponseValue(row.item, value, *response);
    });

    // Runs after the walk because both can write SAFFailedCount and SAFFailedTotal, and the later
    // write wins.
    for (const std::string& extra : slots.parts(slot::ADDITIONAL)) {
        // Only the first "=" separates, so "A=b=c" gives key "A" and value "b=c". An item without
        // one is dropped.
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
