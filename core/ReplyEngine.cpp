/*
 * Turns reply fields into values looked up by slot and part. place fills the slots, split or
 * splitAll copies their pieces into m_parts, and value reads either one, so the calls must come in
 * that order: a slot placed again after its split keeps its old parts.
 */
#include "core/ReplyEngine.h"

namespace velquin {

// separator must not be empty: find would match at start again and again and the loop would not
// end.
std::vector<std::string> splitKeepEmpty(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string_view::npos;
         start = at + separator.size())
        pieces.emplace_back(text.substr(start, at - start));
    pieces.emplace_back(text.substr(start));
    return pieces;
}

void ReplySlots::place(std::span<const int32_t> placement, const std::vector<std::string>& items) {
    for (size_t i = 0; i < items.size() && i < placement.size(); ++i) {
        if (has(placement[i])) m_slots[placement[i]] = items[i];
    }
}

void ReplySlots::split(int32_t slot, std::string_view separator) {
    if (has(slot)) m_parts[slot] = splitKeepEmpty(m_slots[slot], separator);
}

void ReplySlots::splitAll(std::string_view separator) {
    for (size_t slot = 0; slot < m_slots.size(); ++slot)
        m_parts[slot] = splitKeepEmpty(m_slots[slot], separator);
}

std::string ReplySlots::value(int32_t slot, int32_t part) const {
    if (!has(slot)) return "";
    if (part < 0) return m_slots[slot];
    const auto& parts = m_parts[slot];
    return static_cast<size_t>(part) < parts.size() ? parts[part] : "";
}

const std::string& ReplySlots::slot(int32_t slot) const {
    // Static, since a reference is returned and must outlive the call.
    static const std::string empty;
    return has(slot) ? m_slots[slot] : empty;
}

const std::vector<std::string>& ReplySlots::parts(int32_t slot) const {
    static const std::vector<std::string> none;
    return has(slot) ? m_parts[slot] : none;
}

std::string_view elementOfKey(std::span<const RenamedKey> familyKeys, std::string_view key) {
    // The common table comes first, so a family row with the same key has no effect.
    for (std::span<const RenamedKey> table :
         {std::span<const RenamedKey>(kCommonRenamedKeys), familyKeys}) {
        for (const RenamedKey& r : table)
            if (r.key == key) return r.element;
    }
    return key;
}

}  // namespace velquin
