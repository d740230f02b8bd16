#include "transport/FrameReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "core/Clock.h"
#include "core/common.h"

namespace velquin {

FrameReader::FrameReader(ByteStream& stream) : m_stream(&stream), m_lastByteMs(Clock::nowMs()) {}

FrameReader::FrameReader() : m_lastByteMs(Clock::nowMs()) {}

bool FrameReader::pending() const {
    return !m_events.empty() || !m_held.empty();
}

void FrameReader::push(Kind kind, std::string bytes) {
    Event e;
    e.kind = kind;
    e.bytes = std::move(bytes);
    e.raw = std::move(m_held);
    m_held.clear();
    m_frameAt = 0;
    m_events.push_back(std::move(e));
}

void FrameReader::startFrame() {
    // Whatever came before this STX (stray bytes, a torn frame) is kept only for the log,
    // and no more of it than about one frame's worth. Trimmed only once twice that is held,
    // so a stream of STX costs amortised constant time per byte, not a move of a MiB each.
    if (m_held.size() > 2 * kMaxFrameBytes) m_held.erase(0, m_held.size() - kMaxFrameBytes);
    m_frameAt = m_held.size();
    m_held += common::STX;
    m_state = State::InFrame;
}

namespace {

// Offset of the first byte of bytes that is one of the two, or bytes.size().
size_t findEither(std::string_view bytes, char a, char b) {
    const void* pa = std::memchr(bytes.data(), a, bytes.size());
    const size_t end =
        pa ? static_cast<size_t>(static_cast<const char*>(pa) - bytes.data()) : bytes.size();
    const void* pb = std::memchr(bytes.data(), b, end);
    return pb ? static_cast<size_t>(static_cast<const char*>(pb) - bytes.data()) : end;
}

bool isControl(char c) {
    return c == common::EOT || c == common::ACK || c == common::NAK;
}

}  // namespace

// Works on runs of bytes, not byte by byte: the text of a frame is found with memchr and
// appended as one range, so a large reply costs a scan and a copy.
void FrameReader::feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        std::string_view rest = bytes.substr(i);
        switch (m_state) {
            case State::WaitStx: {
                // Stray bytes up to the next STX or control byte, within the bound.
                size_t n = 0;
                const size_t room =
                    m_held.size() > kMaxFrameBytes ? 0 : kMaxFrameBytes + 1 - m_held.size();
                while (n < rest.size() && n < room && rest[n] != common::STX &&
                       !isControl(rest[n])) {
                    ++n;
                }
                m_held.append(rest.data(), n);
                i += n;
                if (m_held.size() > kMaxFrameBytes) {
                    push(Kind::Damaged, {});
                    break;
                }
                if (n == rest.size()) break;
                const char c = rest[n];
                ++i;
                if (c == common::STX) {
                    startFrame();
                } else {
                    m_held += c;
                    push(Kind::Control, std::string(1, c));
                }
                break;
            }
            case State::InFrame: {
                // Never more than the bound: past it there is not even room for the LRC.
                const size_t room = kMaxFrameBytes - (m_held.size() - m_frameAt);
                std::string_view run = rest.substr(0, room);
                const size_t at = findEither(run, common::STX, common::ETX);
                if (at < run.size() && run[at] == common::STX) {
                    m_held.append(run.data(), at);
                    i += at + 1;
                    startFrame();
                    break;
                }
                const bool etx = at < run.size();
                const size_t taken = etx ? at + 1 : run.size();
                m_held.append(run.data(), taken);
                i += taken;
                if (etx) m_state = State::TakeLrc;
                if (m_held.size() - m_frameAt >= kMaxFrameBytes) {
                    push(Kind::Damaged, {});
                    m_state = State::Skip;
                }
                break;
            }
            case State::TakeLrc:
                m_held += rest[0];
                ++i;
                push(Kind::Frame, m_held.substr(m_frameAt));
                m_state = State::WaitStx;
                break;
            case State::Skip: {
                const void* stx = std::memchr(rest.data(), common::STX, rest.size());
                if (stx == nullptr) {
                    i = bytes.size();
                    break;
                }
                i += static_cast<size_t>(static_cast<const char*>(stx) - rest.data()) + 1;
                startFrame();
                break;
            }
        }
    }
}

void FrameReader::gap() {
    if (m_state == State::Skip) {
        // The over-size frame was reported already; silence ends the skipping.
        m_state = State::WaitStx;
        return;
    }
    if (!m_held.empty()) push(Kind::Damaged, {});
    m_state = State::WaitStx;
}

void FrameReader::finish(Kind kind, std::string error) {
    push(kind, {});
    m_events.back().error = std::move(error);
    m_state = State::WaitStx;
}

FrameReader::Event FrameReader::take() {
    if (m_events.empty()) return {};
    Event e = std::move(m_events.front());
    m_events.pop_front();
    return e;
}

char* FrameReader::readBuffer() {
    thread_local std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    return buffer.get();
}

FrameReader::Event FrameReader::next(int64_t waitMs) {
    if (!m_events.empty() || m_stream == nullptr) return take();
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    char* buf = readBuffer();
    for (;;) {
        const bool holding = !m_held.empty() || m_state == State::Skip;
        int64_t now = Clock::nowMs();
        if (holding && now - m_lastByteMs >= kGapMs) {
            gap();
            if (!m_events.empty()) return take();
            continue;
        }
        int64_t wait = until < 0 ? -1 : std::max<int64_t>(0, until - now);
        if (holding) {
            int64_t toGap = m_lastByteMs + kGapMs - now;
            wait = wait < 0 ? toGap : std::min(wait, toGap);
        }
        if (m_stream->waitReadable(wait)) {
            ByteStream::Result r = m_stream->read(buf, kReadChunk);
            switch (r.status) {
                case ByteStream::Status::Ok:
                    m_lastByteMs = Clock::nowMs();
                    feed(std::string_view(buf, r.count));
                    if (!m_events.empty()) return take();
                    break;
                case ByteStream::Status::Idle:
                    // Between frames the link decides what an empty read means; inside a
                    // frame it only means the rest has not come yet.
                    if (!holding) {
                        push(Kind::Empty, {});
                        return take();
                    }
                    break;
                case ByteStream::Status::Closed:
                    finish(Kind::Closed, {});
                    return take();
                case ByteStream::Status::Failed:
                    finish(Kind::Failed, std::move(r.error));
                    return take();
            }
        }
        now = Clock::nowMs();
        const bool stillHolding = !m_held.empty() || m_state == State::Skip;
        if (stillHolding && now - m_lastByteMs >= kGapMs) continue;
        if (until >= 0 && now >= until) return {};
    }
}

}  // namespace velquin
