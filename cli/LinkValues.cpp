/*
 * Normalizes and checks the values of link options before they are used. canonicalLinkValue()
 * comes first, because checkLinkValue() compares link types exactly and would refuse "tcp". The
 * check has one branch per option, built on a few helpers that parse numbers strictly and judge
 * addresses and port names. Its result is a message, empty when the value is usable, and it
 * changes nothing.
 */
#include "cli/LinkValues.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <vector>

#include "velquin/CommSetting.h"

namespace velquin::cli {

namespace {

// Handles ASCII letters only and does not depend on the locale; other bytes, such as those of
// UTF-8 text, pass unchanged.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// One of the link types the library takes, compared as it compares them.
bool isLinkType(const std::string& text) {
    // Static, so the library is asked once, on the first call.
    static const std::vector<std::string> types = CommSetting::linkTypes();
    return std::find(types.begin(), types.end(), text) != types.end();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The whole text must be a decimal number that fits: "80x", " 80", "+80" and an overflowing value
// give nullopt, "-1" is accepted.
std::optional<long long> number(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Both limits are included; a text that is no number is out of range.
bool inRange(std::string_view text, long long low, long long high) {
    std::optional<long long> value = number(text);
    return value && *value >= low && *value <= high;
}

// A text of digits and dots, or of four dotted parts, is meant as an IPv4 address: four
// numbers 0 to 255 (as the library judges it; anything else is a host name).
bool addressOrName(std::string_view text) {
    const bool numeric =
        std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; });
    if (!numeric && std::count(text.begin(), text.end(), '.') != 3) {
        // A host name, which the link resolves; it has no empty label.
        return !text.starts_with('.') && text.find("..") == std::string_view::npos;
    }
    int parts = 0;
    // `parts` counts the dots passed, as the break skips the last increment: four parts end with
    // 3, "1.2.3" ends with 2 and is refused.
    for (size_t start = 0;; ++parts) {
        size_t dot = text.find('.', start);
        // For the last part `dot` is npos; the length is then larger than what is left, and
        // substr() stops at the end of the text.
        std::string_view part = text.substr(start, dot - start);
        if (part.empty() || part.size() > 3 || !inRange(part, 0, 255)) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 3;
}

// A path is accepted by its leading slash alone, without looking for the device. Otherwise COM in
// any case and a number 0 to 255 are needed: "com3" passes, "COM256" and a bare "COM" do not. The
// size test also protects the three index accesses.
bool serialPort(std::string_view text) {
    if (text.starts_with('/')) return true;
    if (text.size() < 4 || upper(text[0]) != 'C' || upper(text[1]) != 'O' || upper(text[2]) != 'M')
        return false;
    return inRange(text.substr(3), 0, 255);
}

bool readableFile(const std::string& name) {
    // With an error code, a missing or unreachable path gives false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

std::string refused(std::string_view option, std::string_view takes, const std::string& value) {
    return std::string(option) + " takes " + std::string(takes) + ", not \"" + value + "\"";
}

}  // namespace

std::string canonicalLinkValue(std::string_view option, const std::string& value) {
    if (option != "--comm") return value;
    std::string upperCase = value;
    std::transform(upperCase.begin(), upperCase.end(), upperCase.begin(), upper);
    // A text that is no link type goes back as typed, so a refusal quotes the user's own spelling.
    return isLinkType(upperCase) ? upperCase : value;
}

std::string checkLinkValue(std::string_view option, const std::string& value) {
    if (value.empty()) return "";
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        return std::string(option) + " takes no control characters";
    }
    if (option == "--comm") {
        if (isLinkType(value)) return "";
        return refused(option, "UART, TCP, SSL, HTTP or HTTPS", value);
    }
    if (option == "--ip") {
        if (value.find(' ') == std::string::npos && addressOrName(value)) return "";
        return refused(option, "a host name or an IPv4 address (four numbers 0 to 255)", value);
    }
    if (option == "--port") {
        return inRange(value, 1, 65535) ? "" : refused(option, "a port number 1 to 65535", value);
    }
    if (option == "--timeout") {
        std::optional<long long> ms = number(value);
        // -1 is the only value below 1 that passes; 0 is refused. The upper limit keeps the number
        // within 32 bits.
        if (ms && (*ms == -1 || (*ms > 0 && *ms <= INT32_MAX))) return "";
        return refused(option, "milliseconds above 0, or -1 for none", value);
    }
    if (option == "--serial") {
        return serialPort(value) ? "" : refused(option, "COM1, COM2, ... or a device path", value);
    }
    if (option == "--baud") {
        return inRange(value, 1, INT32_MAX) ? ""
                                            : refused(option, "a line speed such as 9600", value);
    }
    if (option == "--journal-days") {
        return inRange(value, 1, 36500) ? ""
                                        : refused(option, "a number of days 1 to 36500", value);
    }
    if (option == "--cancel-grace") {
        return inRange(value, 0, 600000) ? "" : refused(option, "milliseconds 0 to 600000", value);
    }
    if (option == "--ca-file") {
        return readableFile(value) ? "" : refused(option, "an existing PEM file", value);
    }
    // An option without a branch above, takes any text that has no control characters.
    return "";
}

}  // namespace velquin::cli
