#pragma once

// Scripted terminal behaviour: a Script is the list of Steps the terminal performs for one
// request frame, in order. Steps are small and combine freely, e.g. the TCP link's
// "ACK, reply, wait for ACK, EOT" is
//     {Step::ack(), Step::reply(accepted()), Step::waitAck(), Step::eot()}
// A step that cannot complete (a wait timed out, the channel ended) ends its script and
// leaves a Note in the Recorder; the connection then stays open, silent but receiving,
// until the peer closes it or the server stops.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "sim/Request.h"
#include "sim/Session.h"

namespace velquin::sim {

using Duration = std::chrono::milliseconds;

// Bound of the waits for the library's ACK or NAK when a step gives none.
inline constexpr Duration kDefaultWait = std::chrono::seconds(10);

// Makes the body of a reply for the request being answered.
using BodySource = std::function<std::string(const Request&)>;

// The default responder's reply: raised command, "000000", "OK" and the family's fields.
BodySource accepted();
// Raised command, `code` and `text`, no further fields (a declined or failed request).
BodySource declined(std::string code, std::string text);
// Always `body`.
BodySource fixedBody(std::string body);

struct FrameOptions {
    char flag = '0';                // packet flag: '0' last frame, '1' more follow
    bool wrongLrc = false;          // spoil the LRC byte
    std::vector<std::size_t> cuts;  // write in pieces cut at these byte offsets
    Duration gap = Duration(50);    // pause between the pieces
};

struct ResendOptions {
    char flag = '0';
    int maxSendings = 3;           // give up (script ends) after this many NAKs
    std::vector<int> wrongLrcOn;   // 1-based sendings whose LRC is spoiled
    Duration wait = kDefaultWait;  // bound of each wait for ACK or NAK
};

// Shorthands for the options above (designated initialisers that skip members upset
// -Wmissing-field-initializers on gcc).
FrameOptions spoiledLrc();
FrameOptions splitAt(std::vector<std::size_t> cuts, Duration gap = Duration(50));
FrameOptions moreToFollow();  // packet flag '1'
ResendOptions spoiledOn(std::vector<int> sendings);

class Step {
  public:
    // Performs the step; false ends the script.
    using Action = std::function<bool(const Request&, Session&)>;

    Step(std::string label, Action action);

    static Step ack();
    static Step nak();
    static Step eot();
    static Step byte(char value);        // any single byte
    static Step bytes(std::string raw);  // raw bytes in one write
    // One reply frame around the body.
    static Step reply(BodySource body, FrameOptions options = {});
    static Step reply(std::string body, FrameOptions options = {});
    // A reply frame sent until the library ACKs it: resent after every NAK, at most
    // options.maxSendings times; fails when a wait times out or every sending was NAKed.
    static Step replyUntilAck(BodySource body = accepted(), ResendOptions options = {});
    // Only the first `count` bytes of the reply frame (combine with close()).
    static Step partialReply(BodySource body, std::size_t count);
    // A status report "A35" whose fifth field is `value`; never acknowledged by the library.
    static Step status(std::string value, FrameOptions options = {});
    static Step status(int value, FrameOptions options = {});
    // Real-time pause (bounded by Session::kMaxPause) that keeps receiving.
    static Step delay(Duration duration);
    // Waits (bounded) for the library's ACK / NAK / either; fails on time-out.
    static Step waitAck(Duration timeout = kDefaultWait);
    static Step waitNak(Duration timeout = kDefaultWait);
    static Step waitAckOrNak(Duration timeout = kDefaultWait);
    // The simulator closes the connection.
    static Step close();
    // Anything else, with the Session's primitives.
    static Step custom(std::string label, Action action);

    const std::string& label() const { return m_label; }
    bool run(const Request& request, Session& session) const { return m_action(request, session); }

  private:
    std::string m_label;
    Action m_action;
};

using Script = std::vector<Step>;

// Runs `script` for `request`; false when a step failed (a Note names it).
bool runScript(const Script& script, const Request& request, Session& session);

// What a well-behaved terminal does: ACK, the reply (resent after NAK), EOT.
Script standardExchange(BodySource body = accepted());

}  // namespace velquin::sim
