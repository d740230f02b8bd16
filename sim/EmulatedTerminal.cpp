/*
 * Answers each request in a fixed order: a malformed frame is refused, then come the ACK, the
 * optional delay, the card wait for payments, the shop's decision and the reply. Injected faults
 * are drawn once per request and cut this path short at set points. Whether a fault strikes before
 * or after the shop is asked decides whether the request leaves a trace in the records. The
 * options, seed and fault plan stay constant, while the one shop is shared by all attached
 * terminals.
 */
#include "sim/EmulatedTerminal.h"

#include <random>
#include <string_view>

#include "sim/CardWait.h"
#include "sim/HttpSteps.h"
#include "sim/Protocol.h"
#include "sim/Script.h"

namespace velquin::sim {
namespace {

// A given seed wins, even 0; otherwise two draws fill the upper and lower 32 bits.
std::uint64_t seedOf(const EmulatorOptions& options) {
    if (options.seed) return *options.seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

bool writeByte(Session& session, char byte) {
    return session.write(std::string_view(&byte, 1));
}

}  // namespace

// Initialisation follows the declaration order in the class: the seed is read from the stored
// options, and the fault plan needs that seed, so those members must keep their order.
EmulatedTerminal::EmulatedTerminal(EmulatorOptions options)
    : m_options(std::move(options)),
      m_seed(seedOf(m_options)),
      m_faults(m_options.faults, m_seed),
      m_shop(
          Shop::Rules{m_options.decline, m_options.signPayments, m_options.detailOpenBatchOnly}) {}

void EmulatedTerminal::attach(Terminal& terminal, Wire wire) {
    terminal.setResponder(responder(terminal.recorder(), wire));
}

Responder EmulatedTerminal::responder(const Recorder& recorder, Wire wire) {
    // Captures the emulator and the recorder by reference, so both must outlive every copy of the
    // returned responder.
    return [this, &recorder, wire](const Request& request, Session& session) {
        answer(request, session, recorder, wire);
    };
}

void EmulatedTerminal::answer(const Request& request, Session& session, const Recorder& recorder,
                              Wire wire) {
    const bool http = wire == Wire::Http;
    // A damaged or meaningless frame gets what the fixed responder gives it.
    if (!request.lrcOk || !raisedCommand(request.command())) {
        if (http) {
            session.write(httpResponse(400, "Bad Request", "Bad Request\r\n"));
        } else {
            writeByte(session, kNak);
        }
        return;
    }

    const Faults faults = m_faults.forRequest(request.index);
    // HTTP has no ACK or NAK, so the NAK fault has no effect there.
    if (!http) {
        if (faults.nak) {
            session.note("fault: NAK instead of ACK");
            writeByte(session, kNak);
            return;
        }
        if (!writeByte(session, kAck)) return;
    }
    if (m_options.delay.count() > 0 && !pauseFor(session, m_options.delay)) return;
    // Strikes before the shop is asked, so a payment dropped here is never decided, unlike one
    // whose reply is lost further down.
    if (faults.disconnect) {
        if (wire == Wire::Serial) {
            session.note("fault: request left unanswered");
            return;
        }
        session.note("fault: connection dropped");
        session.close();
        return;
    }

    bool cancelled = false;
    if (Shop::waitsForCard(request)) {
        Wait wait = waitForCard(request, session, recorder, wire);
        if (wait == Wait::Ended) {
            // The register went away without a cancel: the customer still pays, as on a
            // real terminal. The sale is completed at once, so that a detail report asked
            // on a new connection already finds it.
            ShopAnswer reply = m_shop.answer(request, false);
            session.note("the link ended during the card wait; " + reply.note);
            return;
        }
        cancelled = wait == Wait::Cancelled;
    }
    ShopAnswer reply = m_shop.answer(request, cancelled);
    if (!reply.note.empty()) session.note(reply.note);
    // The shop has already decided by now, so a register that gets no reply can still find the
    // outcome in a later report.
    if (faults.loseReply && tenderOfCommand(request.command())) {
        if (wire == Wire::Serial) {
            session.note("fault: reply lost (left unsent)");
            return;
        }
        session.note("fault: reply lost (connection dropped)");
        session.close();
        return;
    }
    sendReply(request, session, wire, reply.body, faults);
}

EmulatedTerminal::Wait EmulatedTerminal::waitForCard(const Request& request, Session& session,
                                                     const Recorder& recorder, Wire wire) {
    CancelWatch watch(recorder, request);
    const Step status = wire == Wire::Http ? httpStatus(m_options.statusValue)
                                           : Step::status(m_options.statusValue);
    // The sim:: prefix is needed because the member function of the same name hides the free one.
    CardWaitEnd end =
        sim::waitForCard(session, watch, m_options.cardDelay, m_options.statusInterval,
                         [&] { return status.run(request, session); });
    if (end == CardWaitEnd::ChannelEnded) return Wait::Ended;
    return end == CardWaitEnd::Cancelled ? Wait::Cancelled : Wait::Done;
}

bool EmulatedTerminal::sendReply(const Request& request, Session& session, Wire wire,
                                 const std::string& body, const Faults& faults) {
    if (faults.badLrc) session.note("fault: bad LRC on the first sending");
    if (wire == Wire::Http) {
        HttpReplyOptions options = faults.badLrc ? httpSpoiledLrc() : HttpReplyOptions{};
        return httpReply(body, options).run(request, session);
    }
    // Only sending 1 is spoiled, so a NAK brings an intact resend.
    ResendOptions options = faults.badLrc ? spoiledOn({1}) : ResendOptions{};
    options.wait = m_options.replyAckWait;
    // Without an acknowledged reply no EOT follows.
    if (!Step::replyUntilAck(fixedBody(body), options).run(request, session)) return false;
    if (faults.dropEot) {
        session.note("fault: EOT left out");
        return true;
    }
    return writeByte(session, kEot);
}

}  // namespace velquin::sim
