#pragma once

// The terminal's side of one conversation over one Channel: it receives (cutting the
// stream into frames and bytes and recording each), writes (recording each write), and
// offers the few primitives that scripts and responders are built from. Every wait is
// bounded and keeps receiving, so bytes are recorded when they arrive, even mid-delay.
// Used by one thread: the one that serves the channel.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Channel.h"
#include "sim/FrameAssembler.h"
#include "sim/Recorder.h"

namespace velquin::sim {

class Session {
  public:
    using Duration = std::chrono::milliseconds;

    // Longest pause the simulator takes on request; longer asks are cut to it.
    static constexpr Duration kMaxPause = std::chrono::minutes(2);

    // `channel` and `recorder` must outlive the session; `connection` is the recorder's
    // number for this conversation.
    Session(Channel& channel, Recorder& recorder, std::size_t connection);

    std::size_t connection() const { return m_connection; }
    // False once the peer closed, the simulator closed, a write failed or the server stops.
    bool isOpen() const { return !m_ended; }

    // Writes `bytes` in one write (recorded as one Written event); false when not open.
    bool write(std::string_view bytes);
    // Writes `bytes` in pieces cut at the offsets `cuts` (ascending), pausing `gap`
    // between pieces so the peer sees them arrive apart.
    bool writeSplit(std::string_view bytes, const std::vector<std::size_t>& cuts, Duration gap);

    // Real-time pause (at most kMaxPause) that keeps receiving; false when the channel ended.
    bool pause(Duration duration);

    // Waits up to `timeout` for one of the bytes in `wanted` from the peer and returns it.
    // Other bytes and cancel frames are consumed on the way; a request frame is kept for
    // the next nextRequestFrame(). nullopt on time-out or when the channel ended.
    std::optional<char> waitForByte(std::string_view wanted, Duration timeout);

    // Adds a Note event for this connection.
    void note(std::string text);

    // The simulator ends the conversation (the peer sees the connection close).
    void close();

    // The next request frame, waiting without a limit; nullopt once the channel ended
    // (then the Closed event has been recorded).
    std::optional<std::string> nextRequestFrame();

  private:
    enum class Pumped { Data, Timeout, Ended };

    // One read until `deadline`; records what came and queues it in m_inbox.
    Pumped pump(SteadyClock::time_point deadline);
    void end(const char* who);

    Channel& m_channel;
    Recorder& m_recorder;
    std::size_t m_connection;
    FrameAssembler m_assembler;
    std::deque<Piece> m_inbox;              // received, not yet looked at by a wait
    std::deque<std::string> m_laterFrames;  // request frames seen during a wait
    bool m_ended = false;
};

}  // namespace velquin::sim
