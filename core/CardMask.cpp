/*
 * Masks card data inside the terminal's replies, changing the response objects in place. The
 * payment, manage and report overloads of maskCardData first mask the properties known to hold
 * card data, then pass the whole response to maskUnnamedCardNumbers, which searches what is left
 * for digit runs that look like card numbers. A batch response gets only that second pass, and a
 * ProcessTransResult only the plain-text search. Unset properties stay unset throughout.
 */
#include "core/CardMask.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "core/SafeFields.h"
#include "core/Text.h"
#include "velquin/Properties.h"

namespace velquin {
namespace {

// UTF-8 bytes 0x80 to 0xBF continue a character; every other byte starts one.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset where the last `keep` characters of text begin.
size_t tailStart(std::string_view text, size_t keep) {
    size_t pos = text.size();
    // Only a byte that starts a character counts, so the cut never splits one; a text shorter than
    // `keep` gives 0.
    while (keep > 0 && pos > 0) {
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
    // Without the length test, trackShown would star a short text that lacks the separator.
    if (value && text::charCount(*value) > 4) *value = trackShown(*value, separator);
}

// The text of every element `name` in an ExtData fragment, masked by `mask`.
template <class Mask>
void maskElement(Text& fragment, std::string_view name, Mask mask) {
    if (!fragment) return;
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    // The search resumes just past the last match's "<", a spot the replacement never moves, so
    // masked text may differ in length.
    for (size_t at = fragment->find(open); at != std::string::npos;
         at = fragment->find(open, at + 1)) {
        const size_t start = at + open.size();
        const size_t end = fragment->find(close, start);
        // With no end tag after this point, a later start tag could not have one either.
        if (end == std::string::npos) return;
        const std::string masked = mask(std::string_view(*fragment).substr(start, end - start));
        fragment->replace(start, end - start, masked);
    }
}

// The card data elements of payment and report replies: the expiry date, the new account
// number and the original card of a return (the additional keys ORIGPAN and ORIGEXPIRYDATE
// name their elements themselves).
void maskAccountExtData(Text& ext) {
    // Expiry dates are too short for the 13-digit rule, so only masking by name hides them.
    maskElement(ext, "ExpDate", noneShown);
    maskElement(ext, "NewAccountNo", lastFourShown);
    maskElement(ext, "ORIGPAN", lastFourShown);
    maskElement(ext, "ORIGEXPIRYDATE", noneShown);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The properties that hold XML fragments rather than one value.
bool holdsElements(std::string_view property) {
    return property == "ExtData" || property == "TransTotal";
}

// The fail-closed rule on every property of a response the allow-list does not name.
template <class Response>
void maskUnnamedCardNumbers(Response& response) {
    for (const ResponseProperty<Response>& property : responseProperties<Response>()) {
        Text& value = response.*property.member;
        // Values masked by name beforehand pass through unchanged: at most four digits in a row
        // are left in them.
        if (!value || isSafeFieldName(property.name)) continue;
        *value = holdsElements(property.name) ? maskCardNumbersInExtData(*value)
                                              : maskCardNumbers(*value);
    }
}

}  // namespace

std::string lastFourShown(std::string_view text) {
    size_t n = text::charCount(text);
    // Also keeps the unsigned n - 4 below from wrapping around.
    if (n <= 4) return std::string(text);
    return std::string(n - 4, '*') + std::string(text.substr(tailStart(text, 4)));
}

std::string noneShown(std::string_view text) {
    return std::string(text::charCount(text), '*');
}

std::string trackShown(std::string_view text, char separator) {
    // With '=', "123456=99" becomes "**3456***".
    size_t sep = text.find(separator);
    if (sep == std::string_view::npos) return noneShown(text);
    return lastFourShown(text.substr(0, sep)) + noneShown(text.substr(sep));
}

bool passesLuhn(std::string_view digits) {
    int sum = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        int d = digits[digits.size() - 1 - i] - '0';
        // Counted from the right, every second digit is doubled, less 9 if above 9: "18" gives 8 +
        // 2 = 10 and passes.
        if (i % 2 == 1) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    return !digits.empty() && sum % 10 == 0;
}

std::string maskCardNumbers(std::string_view text) {
    constexpr size_t kShortest = 13, kLongest = 19;
    std::string out(text);
    for (size_t i = 0; i < out.size();) {
        if (!isDigit(out[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < out.size() && isDigit(out[end])) ++end;
        const size_t n = end - i;
        // The length test guarantees n - 4 is positive. Stars replace exactly as many digits, so
        // `end` stays valid: 16 digits become 12 stars and four digits.
        if (n >= kShortest && n <= kLongest && passesLuhn(std::string_view(out).substr(i, n)))
            out.replace(i, n - 4, n - 4, '*');
        i = end;
    }
    return out;
}

std::string maskCardNumbersInExtData(std::string_view fragment) {
    std::string out;
    out.reserve(fragment.size());
    std::vector<std::string_view> open;  // the elements around the current text
    size_t pos = 0;
    while (pos < fragment.size()) {
        const size_t tag = fragment.find('<', pos);
        // Without a further tag the count is huge, and substr cuts it to the rest of the fragment.
        const std::string_view text = fragment.substr(pos, tag - pos);
        // Text outside any element is never exempt.
        const bool safe = !open.empty() && isSafeFieldName(open.back());
        out += safe ? std::string(text) : maskCardNumbers(text);
        if (tag == std::string_view::npos) break;
        const size_t close = fragment.find('>', tag);
        if (close == std::string_view::npos) {
            // A tag that never ends is text.
            out += maskCardNumbers(fragment.substr(tag));
            break;
        }
        const std::string_view markup = fragment.substr(tag, close + 1 - tag);
        out += markup;
        pos = close + 1;
        std::string_view inner = markup.substr(1, markup.size() - 2);
        // Comments, declarations and self-closing tags enclose no text, so the stack stays as it
        // is.
        if (inner.starts_with('!') || inner.starts_with('?') || inner.ends_with('/')) continue;
        const bool closing = inner.starts_with('/');
        if (closing) inner.remove_prefix(1);
        const std::string_view name = inner.substr(0, inner.find_first_of(" \t\r\n"));
        if (!closing) {
            open.push_back(name);
        } else {
            // Up to the element it closes; a stray end tag closes nothing.
            auto it = std::find(open.rbegin(), open.rend(), name);
            // it.base() is one past the match, hence prev. With a, b, c open, "</b>" leaves only
            // a, dropping the unclosed c too.
            if (it != open.rend()) open.erase(std::prev(it.base()), open.end());
        }
    }
    return out;
}

void maskCardData(ProcessTransResult& result) {
    result.Msg = maskCardNumbers(result.Msg);
    // Detail can quote request values, such as the ECRRefNum otherPaymentAnswered adds as it was
    // sent.
    result.Detail = maskCardNumbers(result.Detail);
}

void maskCardData(BatchResponse& response) {
    maskUnnamedCardNumbers(response);
}

void maskCardData(PaymentResponse& response) {
    lastFour(response.BogusAccountNum);
    maskAccountExtData(response.ExtData);
    maskUnnamedCardNumbers(response);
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
    maskUnnamedCardNumbers(response);
}

void maskCardData(ReportResponse& response) {
    lastFour(response.BogusAccountNum);
    maskAccountExtData(response.ExtData);
    maskUnnamedCardNumbers(response);
}

}  // namespace velquin
