#include "transport/SerialPort.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace velquin {

bool SerialPort::open(const std::string& portName, uint32_t baudRate) {
    return m_port.Open(portName, baudRate, 0, 0, 8) != 0;
}

size_t SerialPort::bytesWaiting() {
    return static_cast<size_t>(std::max(0, m_port.byteAvailable()));
}

namespace {

ByteStream::Result result(ByteStream::Status status, size_t count = 0, std::string error = {}) {
    return ByteStream::Result{status, count, std::move(error)};
}

}  // namespace

ByteStream::Result SerialPort::read(char* buf, size_t max) {
    // ReadData would wait for bytes: it is called only once a read cannot block (bytes are
    // waiting, or the line hung up or failed, which the read then reports).
    if (max == 0 || !m_port.waitReadable(0)) return result(Status::Idle);
    const auto len =
        static_cast<uint32_t>(std::min<size_t>(max, std::numeric_limits<int32_t>::max()));
    const uint32_t got = m_port.ReadData(buf, len);
    if (got == ComAccess::kFailed) return result(Status::Failed, 0, lastError());
    if (got == 0) return result(Status::Idle);
    return result(Status::Ok, got);
}

ByteStream::Result SerialPort::writeAll(std::string_view bytes, int64_t /*waitMs*/) {
    const int32_t written = m_port.writeBlocks(bytes);
    if (written < 0) return result(Status::Failed, 0, lastError());
    const auto count = static_cast<size_t>(written);
    return result(count == bytes.size() ? Status::Ok : Status::Idle, count);
}

}  // namespace velquin
