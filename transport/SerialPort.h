#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transport/ComAccess.h"
#include "transport/SerialDevice.h"

namespace velquin {

// The system's serial device in raw mode (ComAccess) as a SerialDevice. Writes are bounded by the
// device itself (at most 500 ms of waiting for room per byte), so writeAll does not use its wait; a
// write that stopped short is Idle with the bytes it wrote, a failed one Failed.
class SerialPort final : public SerialDevice {
  public:
    bool open(const std::string& portName, uint32_t baudRate) override;
    void discardPending() override { m_port.UartReset(); }
    std::string lastError() const override { return m_port.GetErrorMessage(); }

    bool waitReadable(int64_t waitMs) override { return m_port.waitReadable(waitMs); }
    size_t bytesWaiting() override;
    Result read(char* buf, size_t max) override;
    Result writeAll(std::string_view bytes, int64_t waitMs) override;
    bool connected() const override { return m_port.isOpen(); }
    void close() override { m_port.Close(); }

  private:
    ComAccess m_port;
};

}  // namespace velquin
