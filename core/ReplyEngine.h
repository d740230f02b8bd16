#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velquin {

// The one mechanism behind every family's reply unpacking:
//   1. a placement table (one row per reply command number, one column per reply field)
//      sends each field of the reply body into a slot,
//   2. slots that carry several values are split into parts,
//   3. a mapping table of rows (item, slot, part, kind, ...) is walked in order; the family
//      turns each row's value into a response property or an ExtData element.
// The tables are the families' constant data; this file holds only the machinery.

// One row of a family's mapping table. part -1 takes the whole slot.
struct MappingRow {
    int32_t item;
    int32_t slot;
    int32_t part;
    int32_t kind;
    uint8_t noProperty;  // 1: the value goes to ExtData instead of a property
    uint8_t enabled;
    int32_t slot2 = -1;  // a second source some kinds combine with the first
    int32_t part2 = -1;
};

class ReplySlots {
  public:
    explicit ReplySlots(size_t slotCount) : m_slots(slotCount), m_parts(slotCount) {}

    // Places items[i] into slot placement[i]; entries outside the slots drop the field,
    // fields beyond the placement row are dropped too. A later field replaces an earlier
    // one in the same slot.
    void place(std::span<const int32_t> placement, const std::vector<std::string>& items);

    // Splits a slot into parts at every separator, empty parts kept (an empty slot has one
    // empty part).
    void split(int32_t slot, std::string_view separator);
    void splitAll(std::string_view separator);

    // The whole slot (part < 0) or one part of a split slot; "" when it does not exist.
    std::string value(int32_t slot, int32_t part) const;
    const std::string& slot(int32_t slot) const;
    const std::vector<std::string>& parts(int32_t slot) const;

  private:
    bool has(int32_t slot) const { return slot >= 0 && static_cast<size_t>(slot) < m_slots.size(); }
    std::vector<std::string> m_slots;
    std::vector<std::vector<std::string>> m_parts;
};

// Walks the enabled rows of a mapping table in order, handing each row and its value to
// the family: handle(const MappingRow&, const std::string& value). A handler that returns
// bool stops the walk by returning false (a row the family cannot convert); walkMapping then
// returns false. It returns true when every row was handled.
template <class Handler>
bool walkMapping(std::span<const MappingRow> rows, const ReplySlots& slots, Handler&& handle) {
    using Result = std::invoke_result_t<Handler&, const MappingRow&, const std::string&>;
    for (const MappingRow& row : rows) {
        if (row.enabled != 1) continue;
        if constexpr (std::is_same_v<Result, bool>) {
            if (!handle(row, slots.value(row.slot, row.part))) return false;
        } else {
            handle(row, slots.value(row.slot, row.part));
        }
    }
    return true;
}

// The placement row of a reply command, or an empty row for a number the table lacks.
template <size_t Rows, size_t Columns>
std::span<const int32_t> placementRow(const int32_t (&table)[Rows][Columns], int32_t command) {
    if (command < 0 || static_cast<size_t>(command) >= Rows) return {};
    return std::span<const int32_t>(table[command], Columns);
}

// An extra item key of a reply that becomes an element of another name; any other key
// names its element itself. Keys are compared exactly, case included.
struct RenamedKey {
    std::string_view key;
    std::string_view element;
};
// The keys every family renames alike.
inline constexpr RenamedKey kCommonRenamedKeys[] = {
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
    {"MM_NAME", "MM_Name"},
};
// The element name of key: renamed by kCommonRenamedKeys or by the family's own table.
std::string_view elementOfKey(std::span<const RenamedKey> familyKeys, std::string_view key);

// Splits text at every separator, empty pieces kept.
std::vector<std::string> splitKeepEmpty(std::string_view text, std::string_view separator);

}  // namespace velquin
