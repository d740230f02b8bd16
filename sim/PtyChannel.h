#pragma once

// A Channel over a pseudo-terminal: the simulator holds the master side, and the library
// opens the slave device (slavePath()) as its serial port. The channel also keeps a
// descriptor of the slave open for its whole life, so the library may open and close the
// port per transaction without the master ever seeing a hang-up; one channel therefore
// carries every transaction of its life as one conversation.
//
// The slave's line settings are left as the system creates them: the library sets its own
// (raw 8N1) when it opens the port.

#include <string>

#include "sim/Channel.h"
#include "sim/Interruption.h"

namespace velquin::sim {

class PtyChannel : public Channel {
  public:
    // Opens a new pseudo-terminal pair. baudRate > 0 paces what the simulator writes to
    // the time the bytes take on a line of that speed (10 bits per byte), for benchmarks;
    // 0 writes at once. Throws std::system_error when the pair cannot be made.
    explicit PtyChannel(unsigned baudRate = 0);
    ~PtyChannel() override;

    PtyChannel(const PtyChannel&) = delete;
    PtyChannel& operator=(const PtyChannel&) = delete;

    // The device the library opens, e.g. "/dev/pts/3".
    const std::string& slavePath() const { return m_slavePath; }

    ReadResult read(char* buffer, std::size_t size, SteadyClock::time_point deadline) override;
    bool write(std::string_view bytes) override;
    // Hangs the line up for good: the library's port sees a hang-up.
    void close() override;
    void interrupt() override;
    bool interrupted() const override { return m_interruption.interrupted(); }

  private:
    // Waits until the master reports `events`, the deadline passes (false, timedOut set)
    // or the channel is interrupted or closed (false).
    bool waitFor(short events, SteadyClock::time_point deadline, bool& timedOut);
    // Writes every byte now, waiting for room; false when the line is gone.
    bool writeNow(std::string_view bytes);
    void release();

    int m_master = -1;
    int m_keeper = -1;  // the slave, held open so the line never hangs up between opens
    std::string m_slavePath;
    unsigned m_baudRate;
    SteadyClock::time_point m_lineFreeAt{};  // pacing: when the last paced byte has left
    Interruption m_interruption;
    bool m_closed = false;
};

}  // namespace velquin::sim
