// The serial port device: its names, line settings, time-outs and error texts; the system
// is asked through platform/Com.h.
#include "transport/ComAccess.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

#include "core/Text.h"

namespace velquin {

namespace {

// setError cuts a text to 510 bytes before it appends the line break, so the two together never
// pass this limit.
constexpr size_t kErrorTextMax = 511;  // the error text's 512 bytes, NUL included
constexpr int64_t kReadIntervalMs = 500;
constexpr int64_t kWritePerByteMs = 500;

// Only s is folded to lower case, and only A to Z, so prefix must be given in lower case; the
// result does not depend on the locale.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::error_code invalid() {
    return std::make_error_code(std::errc::invalid_argument);
}

}  // namespace

ComAccess::~ComAccess() {
    Close();
}

std::optional<std::string> ComAccess::devicePath(std::string_view portName) {
    // A system call taking a C string would stop at the NUL and might open another device than the
    // one named.
    if (portName.find('\0') != std::string_view::npos) return std::nullopt;
    if (platform::isDevicePath(portName)) return std::string(portName);
    std::string_view rest = portName;
    if (rest.substr(0, 4) == "\\\\.\\") rest.remove_prefix(4);
    if (!startsWithNoCase(rest, "com")) return std::nullopt;
    rest.remove_prefix(3);
    if (rest.empty() ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    uint32_t n = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    // A number too large for 32 bits fails here ("com4294967296"), as does zero, since ports count
    // from 1; leading zeros do no harm: "com007" is port 7.
    if (ec != std::errc() || end != rest.data() + rest.size() || n == 0) return std::nullopt;
    return platform::comPortDevice(n);
}

void ComAccess::setError(std::string_view operation, const std::error_code& err) {
    std::string text(operation);
    text += ": (";
    text += std::to_string(err.value());
    text += ") ";
    text += err.message();
    if (text.size() > kErrorTextMax - 1) text.resize(kErrorTextMax - 1);
    text += '\n';
    m_lpszErrorMessage = std::move(text);
}

void ComAccess::setError(std::string_view operation, const platform::ComFailure& failure) {
    setError(std::string(operation) + ": " + failure.what, failure.error);
}

void ComAccess::Close() {
    m_port.close();
}

int32_t ComAccess::Open(std::string_view lpszPortNum, uint32_t dwBaudRate, uint8_t byParity,
                        uint8_t byStopBits, uint8_t byByteSize) {
    // Closed before the arguments are checked, so a refused call also leaves the earlier port
    // closed.
    Close();
    std::optional<std::string> path = devicePath(lpszPortNum);
    if (!path) {
        setError("Open(): no serial device has this port name",
                 std::make_error_code(std::errc::no_such_device));
        return 0;
    }
    // The settings are checked before the device is touched, so an unsupported value gets a text
    // of its own rather than a driver error.
    if (!platform::lineSpeedOf(dwBaudRate)) {
        setError("Open(): unsupported baud rate " + std::to_string(dwBaudRate), invalid());
        return 0;
    }
    if (byByteSize < 5 || byByteSize > 8) {
        setError("Open(): unsupported byte size " + std::to_string(byByteSize), invalid());
        return 0;
    }
    // One stop bit is coded 0 and two are coded 2, so a caller passing the plain count 1 is
    // refused here.
    if (byParity > 2 || (byStopBits != 0 && byStopBits != 2)) {
        setError("Open(): unsupported parity or stop bits", invalid());
        return 0;
    }
    const platform::LineSettings line{dwBaudRate, byParity, byStopBits, byByteSize};
    if (std::optional<platform::ComFailure> failed = m_port.open(*path, line)) {
        setError("Open()", *failed);
        return 0;
    }
    return 1;
}

uint32_t ComAccess::WriteData(const char* pdata, uint32_t len) {
    if (len == 0) return 0;
    if (!m_port.isOpen()) {
        setError("WriteData(): the port is not open",
                 std::make_error_code(std::errc::bad_file_descriptor));
        return kFailed;
    }
    // The allowance grows with the length and is computed in 64 bits: a full block of 4096 bytes
    // may wait 2,048,000 ms, about 34 minutes, before a short count comes back.
    platform::ComIo io = m_port.write(pdata, len, kWritePerByteMs * static_cast<int64_t>(len));
    if (io.failure) {
        setError("WriteData()", *io.failure);
        return kFailed;
    }
    return static_cast<uint32_t>(io.count);
}

// 10000 bytes go out as 4096, 4096 and 1808. A failure gives -1 even when earlier blocks were
// written, so the caller cannot tell from it how much went out.
int32_t ComAccess::writeBlocks(std::string_view bytes) {
    int32_t total = 0;
    while (!bytes.empty()) {
        const uint32_t piece = static_cast<uint32_t>(std::min(bytes.size(), kWriteBlock));
        const uint32_t written = WriteData(bytes.data(), piece);
        if (written == kFailed) return -1;
        total += static_cast<int32_t>(written);
        // Going on after a short block would leave a gap in the bytes sent, because the next piece
        // starts a full block further on.
        if (written < piece) break;
        bytes.remove_prefix(piece);
    }
    return total;
}

int32_t ComAccess::WriteData(const std::string& pdata, int32_t /*ilen*/) {
    return writeBlocks(text::toAnsi(pdata));
}

uint32_t ComAccess::ReadData(char* pdest, uint32_t len) {
    if (len == 0) return 0;
    if (!m_port.isOpen()) {
        setError("ReadData(): the port is not open",
                 std::make_error_code(std::errc::bad_file_descriptor));
        return kFailed;
    }
    platform::ComIo io = m_port.read(pdest, len, kReadIntervalMs);
    if (io.failure) {
        setError("ReadData()", *io.failure);
        return kFailed;
    }
    return static_cast<uint32_t>(io.count);
}

int32_t ComAccess::byteAvailable() {
    if (!m_port.isOpen()) return 0;
    platform::ComFailure failed;
    std::optional<size_t> waiting = m_port.bytesWaiting(failed);
    if (!waiting) {
        setError("byteAvailable()", failed);
        return -1;
    }
    // Clamped so that a huge count cannot turn negative and be taken for the -1 of a failure.
    return static_cast<int32_t>(std::min<size_t>(*waiting, INT32_MAX));
}

bool ComAccess::waitReadable(int64_t waitMs) {
    return m_port.isOpen() && m_port.waitReadable(waitMs);
}

void ComAccess::UartReset() {
    m_port.purge();
}

}  // namespace velquin
