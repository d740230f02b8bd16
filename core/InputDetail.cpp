/*
 * Builds the texts that tell a caller which input was wrong and what form was expected. textIs()
 * and selectorIs() word the problem, selectorForm() words the form, and detail() joins both to the
 * field name.
 */
#include "core/InputDetail.h"

#include "log/Log.h"

namespace velquin::inputdetail {

namespace {

// Longest value shown, in bytes; a longer one is cut at a character boundary.
constexpr size_t kMaxShown = 64;

std::string shown(std::string_view value) {
    std::string text;
    if (value.size() > kMaxShown) {
        // A byte 10xxxxxx continues a UTF-8 character, so the cut moves back to that character's
        // first byte: with a two-byte character at offsets 63 and 64, 63 bytes are kept.
        size_t cut = kMaxShown;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
        // Escaping comes after the cut, so no [xx] is split, though the text shown may exceed
        // kMaxShown.
        text = Log::escapeControls(value.substr(0, cut)) + "...";
    } else {
        text = Log::escapeControls(value);
    }
    return "\"" + text + "\"";
}

std::string nameOf(std::span<const std::string_view> names, int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(names.size())) return "";
    return std::string(names[static_cast<size_t>(index)]);
}

}  // namespace

std::string detail(std::string_view field, std::string_view problem, std::string_view form) {
    std::string text(field);
    text += ' ';
    text += problem;
    text += ": expected ";
    text += form;
    return text;
}

std::string textIs(std::string_view value) {
    return value.empty() ? "is empty" : "is " + shown(value);
}

std::string selectorIs(int32_t value, std::span<const std::string_view> names, int32_t first) {
    if (value == -1) return "is not set";
    // Widened before subtracting, since INT32_MIN minus a first of 1 would overflow 32 bits.
    const std::string name = nameOf(names, int64_t{value} - first);
    return "is " + std::to_string(value) + (name.empty() ? "" : " (" + name + ")");
}

std::string selectorForm(std::span<const std::string_view> names, int32_t first,
                         std::string_view parser) {
    if (names.empty()) return "";
    // Seven names counted from 1 end at 1 + 7 - 1 = 7.
    const int32_t last = first + static_cast<int32_t>(names.size()) - 1;
    return std::to_string(first) + " (" + std::string(names.front()) + ") to " +
           std::to_string(last) + " (" + std::string(names.back()) + "), as " +
           std::string(parser) + " gives them for the names";
}

std::string operationDetail(int32_t value, std::span<const std::string_view> names,
                            std::string_view parser) {
    return detail("TransType", selectorIs(value, names, 1), selectorForm(names, 1, parser));
}

}  // namespace velquin::inputdetail
