#pragma once

// The byte channel a terminal session talks over: a TCP connection (SocketChannel), a
// pseudo-terminal (PtyChannel), a TLS connection (TlsChannel) or the bodies of HTTP
// exchanges (HttpChannel). The session logic only reads with a deadline and writes;
// everything link-specific stays behind this.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace velquin::sim {

using SteadyClock = std::chrono::steady_clock;

class Channel {
  public:
    enum class Status {
        Data,     // `count` bytes were read
        Timeout,  // the deadline passed without a byte
        Closed,   // the peer closed, the channel failed or was interrupted
    };
    struct ReadResult {
        Status status;
        std::size_t count = 0;
    };

    virtual ~Channel() = default;

    // Reads at most `size` bytes into `buffer`, waiting until data arrives or `deadline`
    // passes (SteadyClock::time_point::max() waits without a limit). Called by one thread.
    virtual ReadResult read(char* buffer, std::size_t size, SteadyClock::time_point deadline) = 0;

    // Writes all of `bytes`; false when the channel is closed or broken. Same thread as read.
    virtual bool write(std::string_view bytes) = 0;

    // The simulator ends the conversation: the peer sees the channel close. Same thread.
    virtual void close() = 0;

    // Thread-safe: wakes a blocked read or write and makes every later call fail, so a
    // server can stop its sessions from another thread.
    virtual void interrupt() = 0;

    // True once interrupt() was called (any thread).
    virtual bool interrupted() const = 0;
};

}  // namespace velquin::sim
