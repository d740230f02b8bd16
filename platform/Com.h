#pragma once

// The serial device of the operating system: a POSIX terminal device in raw mode (open,
// termios, poll, FIONREAD, tcflush) or a Windows COM port (CreateFileW, DCB, COMMTIMEOUTS,
// ClearCommError, PurgeComm). What the port is used for, its names and its time-outs are
// transport/ComAccess's; this is only how the system is asked. Waits are in protocol
// milliseconds (core/Clock.h) and end at their deadline.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velquin::platform {

// The device of COM port number n (1 and up): /dev/ttyS{n-1} on Linux, \\.\COMn on Windows.
std::string comPortDevice(uint32_t n);
// Whether name is a device path of the system to be used as it is (an absolute path on
// POSIX, where USB adapters have no COM number); never on Windows, where every port has one.
bool isDevicePath(std::string_view name);
// The system's code for a line speed (termios' speed_t on POSIX, the rate itself on
// Windows); nothing for a rate the system has no speed for.
std::optional<uint32_t> lineSpeedOf(uint32_t baudRate);

// How a line is set: the values of Windows' DCB. parity 0 none, 1 odd, 2 even; stopBits 0
// one, 2 two; byteSize 5 to 8 data bits (checked by the caller).
struct LineSettings {
    uint32_t baudRate = 9600;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
    uint8_t byteSize = 8;
};

// Which call failed and why: "open() failed" or "flock() failed, the port is in use", and
// the system's error (errno values in generic_category, Win32 codes in system_category).
struct ComFailure {
    std::string what;
    std::error_code error;
};

// What a read or write did: count bytes moved, or the failure.
struct ComIo {
    size_t count = 0;
    std::optional<ComFailure> failure;
};

// An open serial device. Owns it: closed by close() and, at the latest, by the destructor.
// Not copyable; used by one thread at a time.
class ComPort {
  public:
    ComPort() = default;
    ~ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // Opens device for exclusive use and sets the line: raw bytes both ways, no CTS/RTS and
    // no XON/XOFF handshake; what else the line has stays as the driver had it. Nothing on
    // success; the failure otherwise, with nothing left open. An open port is closed first.
    std::optional<ComFailure> open(const std::string& device, const LineSettings& line);
    // Closes the port if it is open. Idempotent.
    void close();
    bool isOpen() const { return m_handle != kClosed; }

    // Writes up to len bytes, waiting for room at most waitMs in all: the bytes written
    // (fewer when the wait ran out), or the failure.
    ComIo write(const char* data, size_t len, int64_t waitMs);
    // Reads at most len bytes: what is waiting or, when nothing is, what arrives within
    // waitMs (count 0 when nothing came); the failure on an error or once the line hung up.
    ComIo read(char* data, size_t len, int64_t waitMs);
    // Received bytes waiting in the driver, or the failure.
    std::optional<size_t> bytesWaiting(ComFailure& failure);
    // Waits at most waitMs (0: only looks, negative: no limit) until a read will not block:
    // bytes are waiting, the line hung up or failed. False when the wait ran out.
    bool waitReadable(int64_t waitMs);
    // Discards everything waiting in the driver's transmit and receive buffers.
    void purge();

  private:
    static constexpr intptr_t kClosed = -1;
    intptr_t m_handle = kClosed;  // a descriptor on POSIX, a HANDLE on Windows
    // What keeps the port ours besides the open device: on POSIX 1 while TIOCEXCL is set by
    // us (cleared again on close), on Windows the HANDLE of the port's named mutex; 0 for none.
    intptr_t m_guard = 0;
};

}  // namespace velquin::platform
