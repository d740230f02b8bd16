/*
 * Masks card items in a frame meant for display. The body is split into fields and each field into
 * items, which are masked by position for certain commands and by key prefix in every field after
 * the command, then joined again with the same separators.
 */
#include "sim/CardMask.h"

#include <vector>

#include "sim/Protocol.h"

namespace velquin::sim {
namespace {

void mask(std::string& item, std::size_t keepLast) {
    // Length is kept: "1234567890" with 4 kept becomes "******7890".
    std::size_t hide = item.size() > keepLast ? item.size() - keepLast : 0;
    for (std::size_t i = 0; i < hide; ++i) item[i] = '*';
}

void maskAfterKey(std::string& item, std::string_view key, std::size_t keepLast) {
    // Only a prefix counts, and an item shorter than the key does not match.
    if (item.compare(0, key.size(), key) != 0) return;
    std::string value = item.substr(key.size());
    mask(value, keepLast);
    item = std::string(key) + value;
}

}  // namespace

std::string maskCardData(std::string_view frameBytes) {
    if (frameBytes.size() < 3 || frameBytes.front() != kStx ||
        frameBytes[frameBytes.size() - 2] != kEtx) {
        return std::string(frameBytes);
    }
    std::vector<std::string> fields = split(frameBody(frameBytes), kFs);
    const std::string& command = fields.front();
    bool paymentWithAccount = command == "T00" || command == "T02" || command == "T04" ||
                              command == "T06" || command == "T08";
    for (std::size_t f = 1; f < fields.size(); ++f) {
        std::vector<std::string> items = split(fields[f], kUs);
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Field 0 is the command, so field 4 is the account group: item 0 keeps four
            // characters, items 1 and 2 none.
            if (f == 4 && paymentWithAccount && i <= 2) mask(items[i], i == 0 ? 4 : 0);
            if (f == 4 && command == "T12" && i == 2) mask(items[i], 4);
            maskAfterKey(items[i], "ORIGPAN=", 4);
            maskAfterKey(items[i], "ORIGEXPIRYDATE=", 0);
        }
        fields[f] = join(items, kUs);
    }
    std::string out(1, kStx);
    out += join(fields, kFs);
    out += frameBytes.substr(frameBytes.size() - 2);  // ETX and the LRC as received
    return out;
}

}  // namespace velquin::sim
