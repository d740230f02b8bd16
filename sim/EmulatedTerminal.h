#pragma once

// A terminal as it stands in a shop, for POS developers: velquin-sim's default responder.
// It approves payments (declining by the developer's rules) after "waiting for the card"
// with status reports, answers a cancel during that wait with ABORTED, keeps the batch
// that batch close and the local total report return, stores variables, hands out
// signatures and takes image uploads (see Shop), and injects link faults on request (see
// FaultPlan). The business state is shared by every connection and front attached.
//
//     EmulatedTerminal shop(options);
//     Terminal terminal;
//     shop.attach(terminal, Wire::Stream);   // then serve it with a TcpServer, TlsServer...
//
// The fixed defaultResponder stays what tests get by default; this one is opt-in.

#include <cstdint>
#include <string>

#include "sim/EmulatorOptions.h"
#include "sim/FaultPlan.h"
#include "sim/Recorder.h"
#include "sim/Request.h"
#include "sim/Session.h"
#include "sim/Shop.h"
#include "sim/Terminal.h"

namespace velquin::sim {

// How replies travel on the front a Terminal serves.
enum class Wire {
    Stream,  // TCP, TLS: ACK, reply frames, EOT; one connection per request frame
    Serial,  // the pseudo-terminal: as Stream, but the line never hangs up, so an injected
             // disconnect leaves the request unanswered instead
    Http,    // HTTP, HTTPS: one HTTP response per reply or status report, no ACK/NAK/EOT
};

class EmulatedTerminal {
  public:
    explicit EmulatedTerminal(EmulatorOptions options = {});

    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    // Makes `terminal` answer with this emulator (its queued scripts still go first). This
    // object must outlive the serving of `terminal`. Thread-safe.
    void attach(Terminal& terminal, Wire wire);
    // The responder itself, watching `recorder` (the serving Terminal's) for cancels.
    Responder responder(const Recorder& recorder, Wire wire);

    const EmulatorOptions& options() const { return m_options; }
    // The seed of the fault draws (the given one, or the one drawn at construction).
    std::uint64_t seed() const { return m_seed; }
    // The batch, variables and counters.
    const Shop& shop() const { return m_shop; }
    // Plays a restart that loses the terminal's history (a reboot that keeps no records, a
    // swapped terminal): see Shop::forgetRecords.
    void restartLosingRecords() { m_shop.forgetRecords(); }

  private:
    void answer(const Request& request, Session& session, const Recorder& recorder, Wire wire);
    // The card wait of a payment: status reports, and the library's cancel.
    enum class Wait { Done, Cancelled, Ended };
    Wait waitForCard(const Request& request, Session& session, const Recorder& recorder, Wire wire);
    bool sendReply(const Request& request, Session& session, Wire wire, const std::string& body,
                   const Faults& faults);

    const EmulatorOptions m_options;
    const std::uint64_t m_seed;
    const FaultPlan m_faults;
    Shop m_shop;
};

}  // namespace velquin::sim
