#pragma once

// What the simulator saw and did, per connection and in order, with steady-clock
// timestamps: every received frame and byte, every write, opens, closes and script notes.
// Tests assert on the exact bytes and wait (with bounds) for events to happen.
// Thread-safe: sessions add events while tests read and wait.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/Channel.h"

namespace velquin::sim {

struct Event {
    enum class Kind {
        Opened,   // a connection (or serial session) began; bytes empty
        Frame,    // received STX ... ETX LRC exactly as it came
        Byte,     // one received byte outside a frame (ACK, NAK, anything else)
        Partial,  // received bytes of a frame that never completed (closed or oversized)
        Written,  // bytes the simulator writes, one event per write, recorded as it begins
        Note,     // a remark of the session ("wait for ACK timed out"); bytes hold the text
        Closed,   // the connection ended; bytes say who closed it
    };

    std::size_t connection = 0;
    Kind kind = Kind::Note;
    std::string bytes;
    SteadyClock::time_point at;

    bool received() const {
        return kind == Kind::Frame || kind == Kind::Byte || kind == Kind::Partial;
    }
    bool isByte(char c) const { return kind == Kind::Byte && bytes.size() == 1 && bytes[0] == c; }
    // A received frame whose body is the cancel command "A14".
    bool isCancel() const;
    // A received frame other than the cancel frame: what the library asks the terminal.
    bool isRequest() const { return kind == Kind::Frame && !isCancel(); }
};

class Recorder {
  public:
    using Duration = std::chrono::milliseconds;
    using Listener = std::function<void(const Event&)>;

    // Starts a connection record and returns its number (0, 1, 2, ... in opening order).
    std::size_t open();
    void add(std::size_t connection, Event::Kind kind, std::string bytes = {});

    // Called for every event after it is stored, on the session's thread; set it before
    // any session runs (the tool prints with it).
    void setListener(Listener listener);

    std::size_t connectionCount() const;
    std::vector<Event> events() const;
    std::vector<Event> events(std::size_t connection) const;
    // Every byte received on `connection`, concatenated in arrival order.
    std::string received(std::size_t connection) const;
    // Every byte the simulator wrote on `connection`, concatenated.
    std::string written(std::size_t connection) const;
    // The request frames of all connections, in arrival order.
    std::vector<std::string> requests() const;
    std::size_t cancelCount() const;

    // Each waits until its condition holds or `timeout` passes; true when it held.
    bool waitForConnections(std::size_t count, Duration timeout) const;
    bool waitForRequests(std::size_t count, Duration timeout) const;
    // Until `bytes` occurs in what `connection` received.
    bool waitForBytes(std::size_t connection, const std::string& bytes, Duration timeout) const;
    bool waitForClosed(std::size_t connection, Duration timeout) const;
    // Until `condition` over all events (in order) holds.
    bool waitFor(const std::function<bool(const std::vector<Event>&)>& condition,
                 Duration timeout) const;

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::size_t m_connections = 0;
    Listener m_listener;
};

}  // namespace velquin::sim
