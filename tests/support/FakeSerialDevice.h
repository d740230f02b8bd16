#pragma once

// A serial device for tests, played from FakeStream pieces, so the serial link can be driven
// without a pseudo-terminal.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/FakeStream.h"
#include "transport/SerialDevice.h"

namespace velquin::test {

class FakeSerialDevice final : public SerialDevice {
  public:
    explicit FakeSerialDevice(std::vector<FakeStream::Piece> pieces)
        : m_stream(std::move(pieces)) {}

    bool open(const std::string& portName, uint32_t) override {
        m_portName = portName;
        return true;
    }
    // The pieces arrive as the play goes on: nothing has come yet that could be discarded.
    void discardPending() override { ++m_discards; }
    std::string lastError() const override { return {}; }

    bool waitReadable(int64_t waitMs) override { return m_stream.waitReadable(waitMs); }
    size_t bytesWaiting() override { return m_stream.bytesWaiting(); }
    Result read(char* buf, size_t max) override { return m_stream.read(buf, max); }
    Result writeAll(std::string_view bytes, int64_t waitMs) override {
        return m_stream.writeAll(bytes, waitMs);
    }
    bool connected() const override { return m_stream.connected(); }
    void close() override { m_stream.close(); }

    // Every byte the link wrote, in order.
    const std::string& written() const { return m_stream.written(); }
    const std::string& portName() const { return m_portName; }

  private:
    FakeStream m_stream;
    std::string m_portName;
    int m_discards = 0;
};

}  // namespace velquin::test
