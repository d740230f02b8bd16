#pragma once

// The terminal's serial front: a pseudo-terminal whose slave device the library opens as
// its serial port (`CommType` "UART", `SerialPort` = devicePath()). The Terminal serves
// the master side on a thread of its own, with the same scripts, responder and recorder
// as over TCP. A serial line is one conversation: every transaction of the front's life
// is recorded as connection 0 of its Terminal.

#include <memory>
#include <string>
#include <thread>

#include "sim/PtyChannel.h"
#include "sim/Terminal.h"

namespace velquin::sim {

class SerialFront {
  public:
    struct Options {
        // > 0: what the terminal writes takes the time it would at this speed (10 bits a
        // byte), for benchmarks; 0: it is written at once.
        unsigned baudRate = 0;
    };

    // Opens the pseudo-terminal and starts serving it. Throws std::system_error when the
    // pair cannot be made. `terminal` must outlive the front.
    explicit SerialFront(Terminal& terminal);
    SerialFront(Terminal& terminal, Options options);
    ~SerialFront();

    SerialFront(const SerialFront&) = delete;
    SerialFront& operator=(const SerialFront&) = delete;

    // The device to give the library, e.g. "/dev/pts/3"; valid until the front is gone.
    const std::string& devicePath() const { return m_channel->slavePath(); }

    // Stops serving (also in the middle of a script) and joins the thread. Idempotent;
    // also done by the destructor. Call from one thread at a time, never the serving one.
    void stop();

  private:
    std::unique_ptr<PtyChannel> m_channel;
    std::thread m_thread;
};

}  // namespace velquin::sim
