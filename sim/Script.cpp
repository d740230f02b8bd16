/*
 * Builds the steps, their options and reply bodies, and runs a list of steps against a Session.
 * Each factory only stores its settings in a lambda; bytes are sent or awaited when runScript
 * calls the step with the request and session. A step reports failure by returning false, which
 * ends the run. Steps share no state except through the Session, and nothing here checks or
 * changes their order, so the list itself must follow the protocol.
 */
#include "sim/Script.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "sim/DefaultResponder.h"
#include "sim/Protocol.h"

namespace velquin::sim {
namespace {

// Spoils the LRC before cutting, so wrongLrc and cuts can be combined; without cuts the frame goes
// out in one write and gap is unused.
bool writeFrame(Session& session, std::string bytes, const FrameOptions& options) {
    if (options.wrongLrc) bytes = withWrongLrc(std::move(bytes));
    if (options.cuts.empty()) return session.write(bytes);
    return session.writeSplit(bytes, options.cuts, options.gap);
}

Step waitFor(std::string label, std::string wanted, Duration timeout) {
    // The label is copied, not moved, because the lambda captures it as well and the order in
    // which the two arguments are evaluated is not fixed.
    return Step(label, [label, wanted, timeout](const Request&, Session& session) {
        if (session.waitForByte(wanted, timeout)) return true;
        // On an open session a failed wait can only mean that time ran out; an ended one already
        // has its Closed event.
        if (session.isOpen()) session.note(label + " timed out");
        return false;
    });
}

Step single(std::string label, char value) {
    return Step(std::move(label), [value](const Request&, Session& session) {
        // The view points at the lambda's own copy of the byte, which lives through the write.
        return session.write(std::string_view(&value, 1));
    });
}

}  // namespace

BodySource accepted() {
    return [](const Request& request) { return defaultReplyBody(request); };
}

BodySource declined(std::string code, std::string text) {
    return [code = std::move(code), text = std::move(text)](const Request& request) {
        return replyBody(raisedCommand(request.command()).value_or(request.command()), code, text);
    };
}

BodySource fixedBody(std::string body) {
    return [body = std::move(body)](const Request&) { return body; };
}

FrameOptions spoiledLrc() {
    FrameOptions options;
    options.wrongLrc = true;
    return options;
}

FrameOptions splitAt(std::vector<std::size_t> cuts, Duration gap) {
    FrameOptions options;
    options.cuts = std::move(cuts);
    options.gap = gap;
    return options;
}

FrameOptions moreToFollow() {
    FrameOptions options;
    options.flag = '1';
    return options;
}

ResendOptions spoiledOn(std::vector<int> sendings) {
    ResendOptions options;
    options.wrongLrcOn = std::move(sendings);
    return options;
}

Step::Step(std::string label, Action action)
    : m_label(std::move(label)), m_action(std::move(action)) {}

Step Step::ack() {
    return single("ACK", kAck);
}
Step Step::nak() {
    return single("NAK", kNak);
}
Step Step::eot() {
    return single("EOT", kEot);
}
Step Step::byte(char value) {
    return single("byte", value);
}

Step Step::bytes(std::string raw) {
    return Step("bytes", [raw = std::move(raw)](const Request&, Session& session) {
        return session.write(raw);
    });
}

Step Step::reply(BodySource body, FrameOptions options) {
    return Step("reply",
                [body = std::move(body), options](const Request& request, Session& session) {
                    return writeFrame(session, replyFrame(body(request), options.flag), options);
                });
}

Step Step::reply(std::string body, FrameOptions options) {
    return reply(fixedBody(std::move(body)), std::move(options));
}

Step Step::replyUntilAck(BodySource body, ResendOptions options) {
    return Step("reply until ACK", [body = std::move(body), options](const Request& request,
                                                                     Session& session) {
        // Built once, so the body source runs a single time and every resend carries the same
        // bytes, apart from a spoiled LRC.
        std::string good = replyFrame(body(request), options.flag);
        for (int sending = 1; sending <= options.maxSendings; ++sending) {
            // Sendings count from 1: with wrongLrcOn {1}, the first goes out spoiled and, after a
            // NAK, the second goes out good.
            bool spoil = std::find(options.wrongLrcOn.begin(), options.wrongLrcOn.end(), sending) !=
                         options.wrongLrcOn.end();
            if (!session.write(spoil ? withWrongLrc(good) : good)) return false;
            std::optional<char> answer = session.waitForByte(std::string{kAck, kNak}, options.wait);
            if (!answer) {
                if (session.isOpen()) session.note("wait for ACK of the reply timed out");
                return false;
            }
            // A NAK falls through to the next sending; with maxSendings 3, the third NAK ends the
            // loop and the step fails.
            if (*answer == kAck) return true;
        }
        session.note("reply NAKed on every sending");
        return false;
    });
}

Step Step::partialReply(BodySource body, std::size_t count) {
    return Step(
        "partial reply", [body = std::move(body), count](const Request& request, Session& session) {
            std::string bytes = replyFrame(body(request));
            return session.write(std::string_view(bytes).substr(0, std::min(count, bytes.size())));
        });
}

Step Step::status(std::string value, FrameOptions options) {
    // The body does not depend on the request, so the frame is built when the step is made, not
    // when it runs.
    std::string bytes = replyFrame(statusBody(value), options.flag);
    return Step("status " + value, [bytes, options](const Request&, Session& session) {
        return writeFrame(session, bytes, options);
    });
}

Step Step::status(int value, FrameOptions options) {
    return status(std::to_string(value), std::move(options));
}

Step Step::delay(Duration duration) {
    return Step("delay",
                [duration](const Request&, Session& session) { return session.pause(duration); });
}

Step Step::waitAck(Duration timeout) {
    return waitFor("wait for ACK", {kAck}, timeout);
}
Step Step::waitNak(Duration timeout) {
    return waitFor("wait for NAK", {kNak}, timeout);
}
Step Step::waitAckOrNak(Duration timeout) {
    return waitFor("wait for ACK or NAK", {kAck, kNak}, timeout);
}

Step Step::close() {
    return Step("close", [](const Request&, Session& session) {
        session.close();
        return true;
    });
}

Step Step::custom(std::string label, Action action) {
    return Step(std::move(label), std::move(action));
}

// An empty script succeeds. Since a close step returns true, the steps after it still run, and a
// later write then fails without a note.
bool runScript(const Script& script, const Request& request, Session& session) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (!script[i].run(request, session)) {
            if (session.isOpen()) {
                // Steps are numbered from 1 here. After a timed-out wait this is a second note,
                // behind the one the wait left.
                session.note("script stopped at step " + std::to_string(i + 1) + " (" +
                             script[i].label() + ")");
            }
            return false;
        }
    }
    return true;
}

Script standardExchange(BodySource body) {
    return {Step::ack(), Step::replyUntilAck(std::move(body)), Step::eot()};
}

}  // namespace velquin::sim
