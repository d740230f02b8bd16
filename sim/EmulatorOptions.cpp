/*
 * Turns command-line flags into emulator options and applies the decline rules to an amount. Each
 * value passes through a strict parser that yields nothing unless the whole text is a number in
 * range, and an option is written only after that check. A refused value therefore leaves the
 * options as they were and puts its reason in the error text. The caller's index moves only when a
 * flag's value is consumed.
 */
#include "sim/EmulatorOptions.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace velquin::sim {
namespace {

// Amounts: up to 12 decimal digits, so totals of a whole batch stay far from overflow.
constexpr std::size_t kMaxAmountDigits = 12;

// The limit counts characters, so leading zeros use it up. The end check refuses trailing text
// such as "12a", signs are not accepted, and a number too large for 64 bits comes back as an error
// from from_chars.
std::optional<std::uint64_t> unsignedValue(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Exponents are accepted, so "1e-1" gives 0.1, while "5%" fails because the percent sign is left
// over.
std::optional<double> rateValue(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (!(value >= 0.0 && value <= 1.0)) return std::nullopt;  // also refuses NaN
    return value;
}

std::optional<EmulatorOptions::Duration> pauseValue(std::string_view text) {
    std::optional<std::uint64_t> ms = unsignedValue(text, 9);
    // The bound is ten minutes in milliseconds: 600000 passes and 600001 is refused. The
    // comparison is made unsigned, before the conversion to the signed duration type.
    if (!ms || *ms > static_cast<std::uint64_t>(kMaxEmulatorPause.count())) return std::nullopt;
    return EmulatorOptions::Duration(static_cast<EmulatorOptions::Duration::rep>(*ms));
}

}  // namespace

// The limit itself is still approved: with above set to 10000, an amount of 10000 passes and 10001
// is declined. An amount listed in exactly is declined whatever the limit says.
bool DeclineRules::declines(std::uint64_t amount) const {
    if (above && amount > *above) return true;
    return std::find(exactly.begin(), exactly.end(), amount) != exactly.end();
}

// The header's extern declaration gives this constant external linkage, which a const at namespace
// scope would otherwise lack. The limits and the 500 ms are plain text here, so they must be
// changed along with the values they describe.
const char* const kEmulatorUsage =
    "Emulated terminal (the default): approves payments, keeps the batch that batch\n"
    "close and the local total report return, stores variables, returns signatures.\n"
    "  --decline-above AMOUNT   decline payments above AMOUNT (e.g. 10000 = 100.00)\n"
    "  --decline-amount AMOUNT  decline payments of exactly AMOUNT (may be repeated)\n"
    "  --sign                   approved credit payments carry a drawn signature\n"
    "  --detail-open-batch      the local detail report covers only the open batch\n"
    "                           (closing or clearing the batch drops its records)\n"
    "  --card-delay MS          wait MS for the card before a payment reply, sending a\n"
    "                           status report every 500 ms; a cancel answers ABORTED\n"
    "  --delay MS               pause MS after the ACK before every answer\n"
    "  --nak-rate P             chance (0 to 1) of answering a request with NAK only\n"
    "  --bad-lrc-rate P         chance of a bad LRC on the reply's first sending\n"
    "  --drop-eot-rate P        chance of leaving out the EOT after the reply\n"
    "  --disconnect-rate P      chance of dropping the connection after the ACK\n"
    "                           (on --serial: no reply, the line stays up)\n"
    "  --lose-reply-rate P      chance of deciding a request (approving a sale) and\n"
    "                           then dropping the connection instead of the reply\n"
    "                           (on --serial: staying silent)\n"
    "  --seed N                 seed of the fault draws (default: a random one, printed)\n"
    "  --fixed                  answer with the fixed default replies instead (the\n"
    "                           flags above then change nothing)\n";

FlagStatus takeEmulatorFlag(int argc, char** argv, int& i, EmulatorOptions& options,
                            std::string& error) {
    std::string_view flag = argv[i];
    auto isOneOf = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), flag) != names.end();
    };
    // Flags without a value are handled before the check for a following argument, so they may
    // come last on the command line.
    if (flag == "--sign" || flag == "--fixed" || flag == "--detail-open-batch") {
        (flag == "--sign"    ? options.signPayments
         : flag == "--fixed" ? options.fixedReplies
                             : options.detailOpenBatchOnly) = true;
        return FlagStatus::Taken;
    }
    // A new flag with a value must be added to this list and get its own branch below; otherwise
    // it is passed over here, or ends up treated as a rate.
    if (!isOneOf({"--decline-above", "--decline-amount", "--card-delay", "--delay", "--nak-rate",
                  "--bad-lrc-rate", "--drop-eot-rate", "--disconnect-rate", "--lose-reply-rate",
                  "--seed"})) {
        return FlagStatus::NotOurs;
    }
    if (i + 1 >= argc) {
        error = std::string(flag) + " needs a value";
        return FlagStatus::Bad;
    }
    // Leaves i on the value, so the caller's own increment reaches the next argument. Whatever
    // follows is taken as the value: in "--delay --sign", "--sign" is read as the pause and
    // refused.
    std::string_view value = argv[++i];
    auto bad = [&](const char* want) {
        error = "bad value \"" + std::string(value) + "\" for " + std::string(flag) + " (want " +
                want + ")";
        return FlagStatus::Bad;
    };

    if (isOneOf({"--decline-above", "--decline-amount"})) {
        std::optional<std::uint64_t> amount = unsignedValue(value, kMaxAmountDigits);
        if (!amount) return bad("an amount of up to 12 digits");
        // A repeated --decline-above replaces the earlier limit, while each --decline-amount adds
        // to the list.
        if (flag == "--decline-above") {
            options.decline.above = *amount;
        } else {
            options.decline.exactly.push_back(*amount);
        }
    } else if (isOneOf({"--card-delay", "--delay"})) {
        std::optional<EmulatorOptions::Duration> pause = pauseValue(value);
        if (!pause) return bad("milliseconds, at most 600000");
        (flag == "--delay" ? options.delay : options.cardDelay) = *pause;
    } else if (flag == "--seed") {
        // The largest 64-bit number, 18446744073709551615, has 20 digits; larger 20-digit texts
        // fail in the parser.
        std::optional<std::uint64_t> seed = unsignedValue(value, 20);
        if (!seed) return bad("a decimal number");
        options.seed = *seed;
    } else {
        std::optional<double> rate = rateValue(value);
        if (!rate) return bad("a number from 0 to 1");
        // The last case takes whatever flag is left, which is --disconnect-rate as long as the
        // other rate flags are named above it.
        double& target = flag == "--nak-rate"          ? options.faults.nak
                         : flag == "--bad-lrc-rate"    ? options.faults.badLrc
                         : flag == "--drop-eot-rate"   ? options.faults.dropEot
                         : flag == "--lose-reply-rate" ? options.faults.loseReply
                                                       : options.faults.disconnect;
        target = *rate;
    }
    return FlagStatus::Taken;
}

}  // namespace velquin::sim
