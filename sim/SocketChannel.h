#pragma once

// A Channel over a connected stream socket: the TCP front, and the plain connection under
// the HTTP front.

#include "sim/Channel.h"
#include "sim/Interruption.h"

namespace velquin::sim {

class SocketChannel : public Channel {
  public:
    // Takes ownership of the connected socket `fd`; throws std::system_error when the
    // wake-up descriptor cannot be created (fd is closed then).
    explicit SocketChannel(int fd);
    ~SocketChannel() override;

    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    ReadResult read(char* buffer, std::size_t size, SteadyClock::time_point deadline) override;
    bool write(std::string_view bytes) override;
    void close() override;
    void interrupt() override;
    bool interrupted() const override { return m_interruption.interrupted(); }

  private:
    // Waits until `fd` reports `events`, the deadline passes (false, timedOut set) or the
    // channel is interrupted or closed (false).
    bool waitFor(short events, SteadyClock::time_point deadline, bool& timedOut);

    int m_fd;
    Interruption m_interruption;
    bool m_closed = false;
};

}  // namespace velquin::sim
