// The serial port device on POSIX: open + termios + poll + FIONREAD + tcflush.
#include "transport/ComAccess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

#include "core/Clock.h"
#include "core/Text.h"
#include "platform/PollPosix.h"

namespace velquin {

namespace {

constexpr size_t kErrorTextMax = 511;  // the error text's 512 bytes, NUL included
constexpr int64_t kReadIntervalMs = 500;
constexpr int64_t kWritePerByteMs = 500;

// The slave side of a pseudo-terminal pair (Linux's Unix98 ptys, majors 136 to 143).
bool isPseudoTerminal(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
           major(st.st_rdev) <= 143;
}

struct SpeedRow {
    uint32_t baud;
    speed_t speed;
};

constexpr SpeedRow kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},       {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600},   {115200, B115200},
#ifdef B230400
    {230400, B230400},
#endif
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B921600
    {921600, B921600},
#endif
};

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

ComAccess::~ComAccess() {
    Close();
}

std::optional<std::string> ComAccess::devicePath(std::string_view portName) {
    if (portName.find('\0') != std::string_view::npos) return std::nullopt;
    if (!portName.empty() && portName.front() == '/') return std::string(portName);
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
    if (ec != std::errc() || end != rest.data() + rest.size() || n == 0) return std::nullopt;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::optional<speed_t> ComAccess::speedOf(uint32_t baudRate) {
    for (const SpeedRow& row : kSpeeds) {
        if (row.baud == baudRate) return row.speed;
    }
    return std::nullopt;
}

void ComAccess::setError(std::string_view operation, int err) {
    std::string text(operation);
    text += ": (";
    text += std::to_string(err);
    text += ") ";
    text += std::system_category().message(err);
    if (text.size() > kErrorTextMax - 1) text.resize(kErrorTextMax - 1);
    text += '\n';
    m_lpszErrorMessage = std::move(text);
}

void ComAccess::release() {
    if (m_fd < 0) return;
    // The exclusive mark belongs to the terminal device, not to this descriptor: left set,
    // it would lock out the next open while any other descriptor keeps the device alive.
    if (m_exclusive) ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);  // also drops the flock
    m_fd = -1;
    m_exclusive = false;
}

void ComAccess::Close() {
    release();
}

int32_t ComAccess::Open(std::string_view lpszPortNum, uint32_t dwBaudRate, uint8_t byParity,
                        uint8_t byStopBits, uint8_t byByteSize) {
    Close();
    std::optional<std::string> path = devicePath(lpszPortNum);
    if (!path) {
        setError("Open(): no serial device has this port name", ENODEV);
        return 0;
    }
    std::optional<speed_t> speed = speedOf(dwBaudRate);
    if (!speed) {
        setError("Open(): unsupported baud rate " + std::to_string(dwBaudRate), EINVAL);
        return 0;
    }
    tcflag_t size = 0;
    switch (byByteSize) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            setError("Open(): unsupported byte size " + std::to_string(byByteSize), EINVAL);
            return 0;
    }
    if (byParity > 2 || (byStopBits != 0 && byStopBits != 2)) {
        setError("Open(): unsupported parity or stop bits", EINVAL);
        return 0;
    }

    // Non-blocking, so neither the open nor a read can hang on the line; no controlling
    // terminal, so the line can never send this process signals.
    m_fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        setError("Open(): open() failed", errno);
        return 0;
    }
    auto fail = [this](std::string_view operation, int err) {
        setError(operation, err);
        release();
        return 0;
    };
    if (!::isatty(m_fd)) return fail("Open(): isatty() failed, not a terminal device", errno);
    // flock holds off every other user of this code, root included; TIOCEXCL holds off
    // any other program that opens the device without privileges. Not on a pseudo-terminal
    // (velquin-sim --serial, a bridge such as socat): its mark belongs to the pair, which
    // lives on with its master side, so a process killed while it held the port (kill -9,
    // no Close) would leave every later open without privileges refused ("Device or
    // resource busy") and its payment beyond recovery. flock, which the kernel drops with
    // the process, guards it alone.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        return fail("Open(): flock() failed, the port is in use", errno);
    }
    if (!isPseudoTerminal(m_fd)) {
        if (::ioctl(m_fd, TIOCEXCL) != 0) return fail("Open(): ioctl(TIOCEXCL) failed", errno);
        m_exclusive = true;
    }

    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) return fail("Open(): tcgetattr() failed", errno);
    // Raw bytes: no input translation, no output processing, no echo, no line editing or
    // signal characters; no XON/XOFF in either direction and no CTS/RTS.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= size | CREAD | CLOCAL;
    if (byParity == 1) tio.c_cflag |= PARENB | PARODD;
    if (byParity == 2) tio.c_cflag |= PARENB;
    if (byStopBits == 2) tio.c_cflag |= CSTOPB;
    // A read returns as soon as one byte is there; with O_NONBLOCK an empty line then
    // reads as EAGAIN, and a read of 0 bytes can only mean the line hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) {
        return fail("Open(): cfsetspeed() failed", errno);
    }
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) return fail("Open(): tcsetattr() failed", errno);
    return 1;
}

uint32_t ComAccess::WriteData(const char* pdata, uint32_t len) {
    if (len == 0) return 0;
    if (m_fd < 0) {
        setError("WriteData(): the port is not open", EBADF);
        return kFailed;
    }
    const int64_t until = Clock::nowMs() + kWritePerByteMs * static_cast<int64_t>(len);
    uint32_t written = 0;
    while (written < len) {
        ssize_t n = ::write(m_fd, pdata + written, len - written);
        if (n > 0) {
            written += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            setError("WriteData(): write() failed", errno);
            return kFailed;
        }
        const int64_t left = until - Clock::nowMs();
        if (left <= 0) break;  // the driver took no more within the write time-out
        int revents = platform::pollFd(m_fd, POLLOUT, left);
        if (revents < 0) {
            setError("WriteData(): poll() failed", errno);
            return kFailed;
        }
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // The next write reports the error; a hung-up line fails with EIO.
            ssize_t probe = ::write(m_fd, pdata + written, len - written);
            if (probe > 0) {
                written += static_cast<uint32_t>(probe);
                continue;
            }
            setError("WriteData(): write() failed", probe < 0 ? errno : EIO);
            return kFailed;
        }
    }
    return written;
}

int32_t ComAccess::writeBlocks(std::string_view bytes) {
    int32_t total = 0;
    while (!bytes.empty()) {
        const uint32_t piece = static_cast<uint32_t>(std::min(bytes.size(), kWriteBlock));
        const uint32_t written = WriteData(bytes.data(), piece);
        if (written == kFailed) return -1;
        total += static_cast<int32_t>(written);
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
    if (m_fd < 0) {
        setError("ReadData(): the port is not open", EBADF);
        return kFailed;
    }
    for (;;) {
        ssize_t n = ::read(m_fd, pdest, len);
        if (n > 0) return static_cast<uint32_t>(n);
        if (n == 0) {
            setError("ReadData(): read() failed, the line hung up", EIO);
            return kFailed;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            setError("ReadData(): read() failed", errno);
            return kFailed;
        }
        int revents = platform::pollFd(m_fd, POLLIN, kReadIntervalMs);
        if (revents < 0) {
            setError("ReadData(): poll() failed", errno);
            return kFailed;
        }
        if (revents == 0) return 0;
        // Readable, a hang-up or an error: the next read tells which. A readiness that
        // reads empty again gives 0 rather than spinning here.
        n = ::read(m_fd, pdest, len);
        if (n > 0) return static_cast<uint32_t>(n);
        if (n == 0) {
            setError("ReadData(): read() failed, the line hung up", EIO);
            return kFailed;
        }
        if (errno == EAGAIN || errno == EINTR) return 0;
        setError("ReadData(): read() failed", errno);
        return kFailed;
    }
}

int32_t ComAccess::byteAvailable() {
    if (m_fd < 0) return 0;
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0) {
        setError("byteAvailable(): ioctl(FIONREAD) failed", errno);
        return -1;
    }
    return waiting;
}

bool ComAccess::waitReadable(int64_t waitMs) {
    if (m_fd < 0) return false;
    int revents = platform::pollFd(m_fd, POLLIN, waitMs);
    return revents > 0;
}

void ComAccess::UartReset() {
    if (m_fd >= 0) ::tcflush(m_fd, TCIOFLUSH);
}

}  // namespace velquin
