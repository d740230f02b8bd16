/*
 * Overwrites card data in payment, management and report responses with asterisks, in place. Each
 * maskCardData overload picks the fields, small helpers pass over the unset ones, and the Shown
 * functions build the replacement text. ExtData is handled as a text fragment in which only the
 * contents of two named elements change.
 */
#include "core/CardMask.h"

#include <optional>

#include "core/Text.h"

namespace velquin {
namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset where the last `keep` characters of text begin.
size_t tailStart(std::string_view text, size_t keep) {
    size_t pos = text.size();
    while (keep > 0 && pos > 0) {
        // Continuation bytes are stepped over without being counted, so the cut does not fall
        // inside a multi-byte character: for "a€b" (5 bytes) and keep 2, pos goes from 5 to 1.
        --pos;
        if (!isContinuationByte(text[pos])) --keep;
    }
    return pos;
}

using Text = std::optional<std::string>;

void lastFour(Text& value) {
    if (value) *value = lastFourShown(*value);
}

void none(Text& value) {
    if (value) *value = noneShown(*value);
}

void track(Text& value, char separator) {
    if (value && text::charCount(*value) > 4) *value = trackShown(*value, separator);
}

// The text of every element `name` in an ExtData fragment, masked by `mask`.
template <class Mask>
void maskElement(Text& fragment, std::string_view name, Mask mask) {
    if (!fragment) return;
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    for (size_t at = fragment->find(open); at != std::string::npos;
         at = fragment->find(open, at + 1)) {
        const size_t start = at + open.size();
        const size_t end = fragment->find(close, start);
        if (end == std::string::npos) return;
        const std::string masked = mask(std::string_view(*fragment).substr(start, end - start));
        // The replacement can have fewer bytes than the original, but at lies before it and stays
        // valid for the next search.
        fragment->replace(start, end - start, masked);
    }
}

void maskAccountExtData(Text& ext) {
    maskElement(ext, "ExpDate", noneShown);
    maskElement(ext, "NewAccountNo", lastFourShown);
}

}  // namespace

std::string lastFourShown(std::string_view text) {
    size_t n = text::charCount(text);
    if (n <= 4) return std::string(text);
    return std::string(n - 4, '*') + std::string(text.substr(tailStart(text, 4)));
}

std::string noneShown(std::string_view text) {
    return std::string(text::charCount(text), '*');
}

std::string trackShown(std::string_view text, char separator) {
    size_t sep = text.find(separator);
    if (sep == std::string_view::npos) return noneShown(text);
    // With "=" as separator, "123456=99" becomes "**3456" plus "***"; the separator is counted in
    // the hidden part.
    return lastFourShown(text.substr(0, sep)) + noneShown(text.substr(sep));
}

void maskCardData(PaymentResponse& response) {
    lastFour(response.BogusAccountNum);
    maskAccountExtData(response.ExtData);
}

void maskCardData(ManageResponse& response) {
    none(response.PinBlock);
    track(response.Track1Data, '^');
    track(response.Track2Data, '=');
    track(response.Track3Data, '=');
    lastFour(response.PAN);
    none(response.ExpiryDate);
    none(response.Text);
    none(response.EMVData);
}

void maskCardData(ReportResponse& response) {
    lastFour(response.BogusAccountNum);
    maskAccountExtData(response.ExtData);
}

}  // namespace velquin
