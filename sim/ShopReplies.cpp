/*
 * Turns request text into numbers and builds the small strings that replies are put together from.
 * Apart from the clock and time zone, results depend only on the arguments, so the signature is
 * the same on every call.
 */
#include "sim/ShopReplies.h"

#include <charconv>
#include <ctime>
#include <utility>
#include <vector>

namespace velquin::sim {
namespace {

using Stroke = std::vector<std::pair<int, int>>;

// A name written in three strokes and an underline, about 140 x 60 pixels.
const std::vector<Stroke>& signatureStrokes() {
    static const std::vector<Stroke> strokes = {
        {{12, 40}, {16, 24}, {22, 12}, {28, 16}, {30, 32}, {32, 50}, {38, 40}, {46, 22}, {52, 12}},
        {{58, 34}, {62, 46}, {70, 50}, {78, 42}, {82, 30}, {80, 46}, {86, 52}, {94, 44}},
        {{100, 20}, {102, 36}, {104, 50}, {110, 40}, {118, 34}, {124, 42}, {130, 50}},
        {{8, 58}, {50, 60}, {100, 58}, {140, 55}},
    };
    return strokes;
}

}  // namespace

std::optional<std::uint64_t> parseAmount(std::string_view text) {
    // Twelve digits stay below 10^12, so the value cannot overflow, nor can an amount plus a tip.
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12a" stops after "12". Signs and spaces fail
    // too, while "007" gives 7.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string zeroPadded(std::uint64_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    // Pads but never cuts: with width 6, 42 becomes "000042" and 1234567 stays whole.
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string shopTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Fourteen digits and the terminating zero must fit, or strftime leaves the text unspecified.
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

std::string drawnSignature() {
    std::string points;
    for (const Stroke& stroke : signatureStrokes()) {
        for (auto [x, y] : stroke) points += std::to_string(x) + "," + std::to_string(y) + "^";
        points += "0,65535^";
    }
    return points;
}

std::string lastFour(std::string_view account) {
    // Without this check the unsigned size() - 4 would wrap and substr would throw.
    if (account.size() < 4) return std::string(kShopCardLast4);
    return std::string(account.substr(account.size() - 4));
}

}  // namespace velquin::sim
