#pragma once

// The simulated terminal, independent of the link: it serves byte channels (one per TCP,
// TLS or HTTP connection, or the pseudo-terminal), answers every request frame with the
// next queued Script or else with its responder, and records everything in its Recorder.
// Thread-safe: several channels may be served at once, and tests configure it meanwhile.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "sim/Channel.h"
#include "sim/Recorder.h"
#include "sim/Request.h"
#include "sim/Script.h"
#include "sim/Session.h"

namespace velquin::sim {

// Answers one request on its session, with the Session's primitives or runScript().
using Responder = std::function<void(const Request&, Session&)>;

// A responder that runs `script` for every request.
Responder fromScript(Script script);

class Terminal {
  public:
    Terminal();

    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    Recorder& recorder() { return m_recorder; }
    const Recorder& recorder() const { return m_recorder; }

    // Answers requests that find no queued script; an empty one restores defaultResponder.
    void setResponder(Responder responder);
    // Queues `script` for the next request that arrives (first queued, first used).
    void addScript(Script script);
    std::size_t queuedScripts() const;
    // Requests received so far, over all channels.
    std::size_t requestCount() const { return m_requests.load(); }

    // Serves `channel` until it ends (peer closes, a step closes it, or the channel is
    // interrupted); blocks the calling thread meanwhile. `channel` must outlive the call.
    void serve(Channel& channel);

  private:
    // Takes the next script or the responder, and numbers the request.
    Responder next(std::size_t& index);

    Recorder m_recorder;
    mutable std::mutex m_mutex;
    std::deque<Script> m_scripts;
    Responder m_responder;
    std::atomic<std::size_t> m_requests{0};
};

}  // namespace velquin::sim
