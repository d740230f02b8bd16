#include "sim/PtyChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace velquin::sim {
namespace {

// A blocked write to a port that nobody reads gives up after this long.
constexpr auto kWriteLimit = std::chrono::seconds(30);
// Paced writes go out in pieces of about this much line time.
constexpr auto kPaceSlice = std::chrono::milliseconds(10);

[[noreturn]] void fail(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

PtyChannel::PtyChannel(unsigned baudRate) : m_baudRate(baudRate) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) fail(errno, "posix_openpt");
    char name[128] = {};
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0) {
        int error = errno;
        release();
        fail(error, "pseudo-terminal slave");
    }
    m_slavePath = name;
    int flags = ::fcntl(m_master, F_GETFL);
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) {
        int error = errno;
        release();
        fail(error, "pseudo-terminal master");
    }
    m_keeper = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_keeper < 0) {
        int error = errno;
        release();
        fail(error, "open pseudo-terminal slave");
    }
    if (int error = m_interruption.error()) {
        release();
        fail(error, "eventfd");
    }
}

PtyChannel::~PtyChannel() {
    release();
}

void PtyChannel::release() {
    for (int* fd : {&m_keeper, &m_master}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool PtyChannel::waitFor(short events, SteadyClock::time_point deadline, bool& timedOut) {
    timedOut = false;
    return !m_closed && m_interruption.waitFor(m_master, events, deadline, timedOut);
}

Channel::ReadResult PtyChannel::read(char* buffer, std::size_t size,
                                     SteadyClock::time_point deadline) {
    for (;;) {
        bool timedOut = false;
        if (!waitFor(POLLIN, deadline, timedOut)) {
            return {timedOut ? Status::Timeout : Status::Closed, 0};
        }
        ssize_t got = ::read(m_master, buffer, size);
        if (got > 0) return {Status::Data, static_cast<std::size_t>(got)};
        // EIO: no slave is open any more, which the keeper rules out until close().
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) return {Status::Closed, 0};
    }
}

bool PtyChannel::writeNow(std::string_view bytes) {
    auto deadline = SteadyClock::now() + kWriteLimit;
    while (!bytes.empty()) {
        ssize_t sent = ::write(m_master, bytes.data(), bytes.size());
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno != EINTR && errno != EAGAIN) return false;
        bool timedOut = false;
        if (!waitFor(POLLOUT, deadline, timedOut)) return false;
    }
    return true;
}

bool PtyChannel::write(std::string_view bytes) {
    if (m_closed || m_interruption.interrupted()) return false;
    if (m_baudRate == 0) return writeNow(bytes);
    // Each piece is handed over when its last byte would have arrived on the line. The
    // schedule runs from when the line became free (now, when it was idle) and never from
    // a wake-up, so a late wake-up delays one piece, not every piece after it.
    const double bytesPerSecond = m_baudRate / 10.0;
    const std::size_t slice = std::max<std::size_t>(
        1, static_cast<std::size_t>(bytesPerSecond * kPaceSlice.count() / 1000.0));
    m_lineFreeAt = std::max(m_lineFreeAt, SteadyClock::now());
    while (!bytes.empty()) {
        std::string_view piece = bytes.substr(0, slice);
        m_lineFreeAt += std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(piece.size() / bytesPerSecond));
        // Sleeps on the wake-up descriptor, so a stopping server is not held up.
        if (!m_interruption.sleepUntil(m_lineFreeAt)) return false;
        if (!writeNow(piece)) return false;
        bytes.remove_prefix(piece.size());
    }
    return true;
}

void PtyChannel::close() {
    if (m_closed) return;
    m_closed = true;
    // Only the serving thread uses the descriptors; interrupt() touches its eventfd alone.
    release();
}

void PtyChannel::interrupt() {
    m_interruption.interrupt();
}

}  // namespace velquin::sim
