#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Com.h"

namespace velquin {

// The serial port beneath the serial link: the system's serial device (platform/Com.h) in
// raw mode, opened for exclusive use. Every operation finishes before it returns, so to its user
// the device is synchronous; waits are in protocol milliseconds (core/Clock.h).
//
// Failing operations return their failure value (0 for Open, kFailed or -1 for the others)
// and keep a text saying why for GetErrorMessage; the device itself never logs.
//
// Owns its device: closed by Close() and, at the latest, by the destructor. Not
// copyable; used by one thread at a time.
class ComAccess {
  public:
    // Failure value of the byte-count operations (all bits set).
    static constexpr uint32_t kFailed = 0xFFFFFFFFu;
    // Largest piece of a text handed to the driver in one write.
    static constexpr size_t kWriteBlock = 4096;

    ComAccess() = default;
    ~ComAccess();
    ComAccess(const ComAccess&) = delete;
    ComAccess& operator=(const ComAccess&) = delete;

    // Opens lpszPortNum and configures it: dwBaudRate, byParity (0 none, 1 odd, 2 even),
    // byStopBits (0 one, 2 two) and byByteSize (5 to 8) data bits; no CTS/RTS and no
    // XON/XOFF handshake; raw bytes in both directions. Every other line setting stays as
    // the driver had it. 1 opened, 0 failed (no descriptor is left behind then). An open
    // device is closed first.
    int32_t Open(std::string_view lpszPortNum, uint32_t dwBaudRate, uint8_t byParity,
                 uint8_t byStopBits, uint8_t byByteSize);
    // Closes the port if it is open. Idempotent.
    void Close();
    bool isOpen() const { return m_port.isOpen(); }

    // Writes len bytes, waiting for room at most 500 ms per byte: the number written (fewer
    // when that time ran out), 0 when len is 0, kFailed when closed or on an error.
    uint32_t WriteData(const char* pdata, uint32_t len);
    // Writes a UTF-8 text as Windows-1252 bytes through writeBlocks. ilen is not used: the
    // length is the encoded one.
    int32_t WriteData(const std::string& pdata, int32_t ilen);
    // Writes bytes as they are, in blocks of at most kWriteBlock: the total written, or -1
    // when a block failed. A block written short ends the write; the result then counts
    // the bytes up to and including that block.
    int32_t writeBlocks(std::string_view bytes);

    // Reads at most len bytes: what is waiting, or, when nothing is, what arrives within
    // 500 ms. The number read (0 when nothing came or len is 0), kFailed when closed, on an
    // error, or once the line has hung up.
    uint32_t ReadData(char* pdest, uint32_t len);

    // Received bytes waiting in the driver; 0 when closed; -1 when the driver cannot be
    // asked.
    int32_t byteAvailable();

    // Waits at most waitMs (0: only looks, negative: no limit) until a read will not
    // block: bytes are waiting, the line hung up or failed. False when closed or the wait
    // ran out.
    bool waitReadable(int64_t waitMs);

    // Discards everything waiting in the driver's transmit and receive buffers.
    void UartReset();

    // The last error: operation text, ": (", the error number, ") ", the system's message
    // and a line break, at most 511 bytes. "" before any error.
    const std::string& GetErrorMessage() const { return m_lpszErrorMessage; }

    // The device behind a port name: "comN" or "\\.\comN" (any case) is COM port N
    // (platform::comPortDevice: /dev/ttyS{N-1} on Linux, \\.\COMN on Windows); a device
    // path of the system (an absolute path on POSIX) is used as it is. No value for
    // anything else.
    static std::optional<std::string> devicePath(std::string_view portName);

  private:
    void setError(std::string_view operation, const std::error_code& err);
    void setError(std::string_view operation, const platform::ComFailure& failure);

    platform::ComPort m_port;
    std::string m_lpszErrorMessage;
};

}  // namespace velquin
