#pragma once

// The emulated terminal "waiting for the card": it sends status reports at an interval
// while it waits and listens for the library's cancel frame meanwhile. The Session takes
// cancel frames out of the request stream itself, so the cancel is seen in the Recorder,
// which keeps every received frame per connection.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "sim/Recorder.h"
#include "sim/Request.h"
#include "sim/Session.h"

namespace velquin::sim {

// Tells whether a cancel frame arrived on the request's connection after the request.
// Used by the thread that serves the request; `recorder` must outlive the watch.
class CancelWatch {
  public:
    CancelWatch(const Recorder& recorder, const Request& request);

    // Never blocks; true once the cancel frame has been recorded.
    bool cancelled();

  private:
    const Recorder& m_recorder;
    std::size_t m_connection;
    std::string m_frame;
    bool m_started = false;  // m_next has been placed after the request's frame
    std::size_t m_next = 0;  // first event not yet looked at
    bool m_cancelled = false;
};

enum class CardWaitEnd { CardRead, Cancelled, ChannelEnded };

// Waits `duration` for the card: `sendStatus` right away and then every `interval`
// (false from it ends the wait as ChannelEnded), receiving all the while. Ends early when
// `watch` sees a cancel (also one that came before the wait began) or the channel ends.
CardWaitEnd waitForCard(Session& session, CancelWatch& watch, std::chrono::milliseconds duration,
                        std::chrono::milliseconds interval,
                        const std::function<bool()>& sendStatus);

// Session::pause for any length: long pauses are taken in pieces of Session::kMaxPause.
bool pauseFor(Session& session, std::chrono::milliseconds duration);

}  // namespace velquin::sim
