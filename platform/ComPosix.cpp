// The serial device on POSIX: open + termios + poll + FIONREAD + tcflush.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "core/Clock.h"
#include "platform/Com.h"
#include "platform/PollPosix.h"

namespace velquin::platform {

namespace {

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

ComFailure failure(std::string what, int err) {
    return ComFailure{std::move(what), std::error_code(err, std::generic_category())};
}

ComIo failed(std::string what, int err) {
    return ComIo{0, failure(std::move(what), err)};
}

ComIo done(size_t count) {
    return ComIo{count, std::nullopt};
}

}  // namespace

std::string comPortDevice(uint32_t n) {
    return "/dev/ttyS" + std::to_string(n - 1);
}

bool isDevicePath(std::string_view name) {
    return !name.empty() && name.front() == '/';
}

std::optional<uint32_t> lineSpeedOf(uint32_t baudRate) {
    for (const SpeedRow& row : kSpeeds) {
        if (row.baud == baudRate) return static_cast<uint32_t>(row.speed);
    }
    return std::nullopt;
}

ComPort::~ComPort() {
    close();
}

void ComPort::close() {
    if (m_handle == kClosed) return;
    const int fd = static_cast<int>(m_handle);
    // The exclusive mark belongs to the terminal device, not to this descriptor: left set,
    // it would lock out the next open while any other descriptor keeps the device alive.
    if (m_guard != 0) ::ioctl(fd, TIOCNXCL);
    ::close(fd);  // also drops the flock
    m_handle = kClosed;
    m_guard = 0;
}

std::optional<ComFailure> ComPort::open(const std::string& device, const LineSettings& line) {
    close();
    const std::optional<uint32_t> speed = lineSpeedOf(line.baudRate);
    if (!speed) return failure("unsupported baud rate " + std::to_string(line.baudRate), EINVAL);
    tcflag_t size = CS8;
    switch (line.byteSize) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        default:
            break;
    }

    // Non-blocking, so neither the open nor a read can hang on the line; no controlling
    // terminal, so the line can never send this process signals.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure("open() failed", errno);
    m_handle = fd;
    auto fail = [this](std::string what, int err) {
        ComFailure f = failure(std::move(what), err);
        close();
        return f;
    };
    if (!::isatty(fd)) return fail("isatty() failed, not a terminal device", errno);
    // flock holds off every other user of this code, root included; TIOCEXCL holds off
    // any other program that opens the device without privileges. Not on a pseudo-terminal
    // (velquin-sim --serial, a bridge such as socat): its mark belongs to the pair, which
    // lives on with its master side, so a process killed while it held the port (kill -9,
    // no Close) would leave every later open without privileges refused ("Device or
    // resource busy") and its payment beyond recovery. flock, which the kernel drops with
    // the process, guards it alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail("flock() failed, the port is in use", errno);
    if (!isPseudoTerminal(fd)) {
        if (::ioctl(fd, TIOCEXCL) != 0) return fail("ioctl(TIOCEXCL) failed", errno);
        m_guard = 1;
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail("tcgetattr() failed", errno);
    // Raw bytes: no input translation, no output processing, no echo, no line editing or
    // signal characters; no XON/XOFF in either direction and no CTS/RTS.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= size | CREAD | CLOCAL;
    if (line.parity == 1) tio.c_cflag |= PARENB | PARODD;
    if (line.parity == 2) tio.c_cflag |= PARENB;
    if (line.stopBits == 2) tio.c_cflag |= CSTOPB;
    // A read returns as soon as one byte is there; with O_NONBLOCK an empty line then
    // reads as EAGAIN, and a read of 0 bytes can only mean the line hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) {
        return fail("cfsetspeed() failed", errno);
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail("tcsetattr() failed", errno);
    return std::nullopt;
}

ComIo ComPort::write(const char* data, size_t len, int64_t waitMs) {
    const int fd = static_cast<int>(m_handle);
    const int64_t until = Clock::nowMs() + waitMs;
    size_t written = 0;
    while (written < len) {
        ssize_t n = ::write(fd, data + written, len - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return failed("write() failed", errno);
        const int64_t left = until - Clock::nowMs();
        if (left <= 0) break;  // the driver took no more within the write time-out
        int revents = pollFd(fd, POLLOUT, left);
        if (revents < 0) return failed("poll() failed", errno);
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // The next write reports the error; a hung-up line fails with EIO.
            ssize_t probe = ::write(fd, data + written, len - written);
            if (probe > 0) {
                written += static_cast<size_t>(probe);
                continue;
            }
            return failed("write() failed", probe < 0 ? errno : EIO);
        }
    }
    return done(written);
}

ComIo ComPort::read(char* data, size_t len, int64_t waitMs) {
    const int fd = static_cast<int>(m_handle);
    for (;;) {
        ssize_t n = ::read(fd, data, len);
        if (n > 0) return done(static_cast<size_t>(n));
        if (n == 0) return failed("read() failed, the line hung up", EIO);
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return failed("read() failed", errno);
        int revents = pollFd(fd, POLLIN, waitMs);
        if (revents < 0) return failed("poll() failed", errno);
        if (revents == 0) return done(0);
        // Readable, a hang-up or an error: the next read tells which. A readiness that
        // reads empty again gives 0 rather than spinning here.
        n = ::read(fd, data, len);
        if (n > 0) return done(static_cast<size_t>(n));
        if (n == 0) return failed("read() failed, the line hung up", EIO);
        if (errno == EAGAIN || errno == EINTR) return done(0);
        return failed("read() failed", errno);
    }
}

std::optional<size_t> ComPort::bytesWaiting(ComFailure& failed) {
    int waiting = 0;
    if (::ioctl(static_cast<int>(m_handle), FIONREAD, &waiting) != 0) {
        failed = failure("ioctl(FIONREAD) failed", errno);
        return std::nullopt;
    }
    return static_cast<size_t>(waiting < 0 ? 0 : waiting);
}

bool ComPort::waitReadable(int64_t waitMs) {
    if (m_handle == kClosed) return false;
    return pollFd(static_cast<int>(m_handle), POLLIN, waitMs) > 0;
}

void ComPort::purge() {
    if (m_handle != kClosed) ::tcflush(static_cast<int>(m_handle), TCIOFLUSH);
}

}  // namespace velquin::platform
