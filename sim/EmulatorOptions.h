#pragma once

// What a developer can set on the emulated terminal: when it declines, whether it returns
// signatures, how long it "waits for the card", and the link faults it injects. Also the
// command-line flags of velquin-sim that fill these options.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquin::sim {

// Amounts are the protocol's: decimal texts in the smallest unit of the currency.
struct DeclineRules {
    std::optional<std::uint64_t> above;  // decline every amount greater than this
    std::vector<std::uint64_t> exactly;  // decline these amounts

    bool declines(std::uint64_t amount) const;
};

// Chance (0 to 1) per request frame of each injected fault.
struct FaultRates {
    double nak = 0;         // answer the request with NAK instead of ACK, and nothing else
    double badLrc = 0;      // spoil the LRC of the reply's first sending
    double dropEot = 0;     // leave out the EOT after the acknowledged reply
    double disconnect = 0;  // end the exchange after the ACK, without a reply
    double loseReply = 0;   // payments: decide (approve the sale), then drop the reply

    bool any() const {
        return nak > 0 || badLrc > 0 || dropEot > 0 || disconnect > 0 || loseReply > 0;
    }
};

struct EmulatorOptions {
    using Duration = std::chrono::milliseconds;

    DeclineRules decline;
    bool signPayments = false;  // approved credit replies carry a drawn signature
    // The local detail report covers only the open batch, as on many real terminals: a batch
    // close, force close, purge or clear drops the records of the payments before it.
    bool detailOpenBatchOnly = false;
    // Payments: how long the terminal waits for the card before it answers, sending a
    // status report every statusInterval meanwhile (the first one at once).
    Duration cardDelay{0};
    Duration statusInterval{500};
    std::string statusValue = "1";
    Duration delay{0};  // pause after the ACK before every answer (a slow host)
    // Serial and TCP/TLS: how long each sending of a reply waits for its ACK or NAK before
    // the terminal gives the reply up and listens for requests again.
    Duration replyAckWait{10000};
    FaultRates faults;
    // Of the fault draws: the same seed repeats the same faults request by request. None:
    // the emulator draws one (EmulatedTerminal::seed() tells which).
    std::optional<std::uint64_t> seed;
    // The tool only: answer with defaultResponder instead of emulating.
    bool fixedReplies = false;
};

// Longest --card-delay and --delay the tool accepts (ten minutes).
inline constexpr EmulatorOptions::Duration kMaxEmulatorPause = std::chrono::minutes(10);

// The usage lines of the flags below, for the tool's --help.
extern const char* const kEmulatorUsage;

// Reads the emulator flag at argv[i] (and its value, advancing i past it) into `options`.
// Taken: it was one of ours; NotOurs: argv[i] is some other argument (i unchanged); Bad:
// ours but its value is missing or wrong, with `error` saying why.
enum class FlagStatus { Taken, NotOurs, Bad };
FlagStatus takeEmulatorFlag(int argc, char** argv, int& i, EmulatorOptions& options,
                            std::string& error);

}  // namespace velquin::sim
