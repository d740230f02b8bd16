#pragma once

#include <cstdint>
#include <string>

#include "transport/ByteStream.h"

namespace velquin {

// The serial device beneath the serial link: a byte stream that is opened by a port name
// and a baud rate, and whose pending bytes can be thrown away. The link reaches the port
// only through this interface: SerialPort is the system's serial device (a terminal device
// on POSIX, a COM port on Windows), and a test may put a fake in its place.
class SerialDevice : public ByteStream {
  public:
    // Opens the port (8 data bits, no parity, one stop bit, no handshake, raw bytes) for
    // exclusive use. False when it could not, with lastError() saying why.
    virtual bool open(const std::string& portName, uint32_t baudRate) = 0;
    // Discards everything waiting in the driver's transmit and receive buffers.
    virtual void discardPending() = 0;
    // Why the last failing operation failed, as the system says it ("" before any failure;
    // it may end in a line break).
    virtual std::string lastError() const = 0;
};

}  // namespace velquin
