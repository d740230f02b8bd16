#include "transport/FrameReader.h"

#include <algorithm>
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

void FrameReader::feed(std::string_view bytes) {
    for (char c : bytes) {
        switch (m_state) {
            case State::WaitStx:
                if (c == common::STX) {
                    startFrame();
                } else if (c == common::EOT || c == common::ACK || c == common::NAK) {
                    m_held += c;
                    push(Kind::Control, std::string(1, c));
                } else {
                    m_held += c;
                    if (m_held.size() > kMaxFrameBytes) push(Kind::Damaged, {});
                }
                break;
            case State::InFrame:
                if (c == common::STX) {
                    startFrame();
                    break;
                }
                m_held += c;
                if (c == common::ETX) m_state = State::TakeLrc;
                // Not even room left for the LRC byte: refuse and skip the rest.
                if (m_held.size() - m_frameAt >= kMaxFrameBytes) {
                    push(Kind::Damaged, {});
                    m_state = State::Skip;
                }
                break;
            case State::TakeLrc:
                m_held += c;
                push(Kind::Frame, m_held.substr(m_frameAt));
                m_state = State::WaitStx;
                break;
            case State::Skip:
                if (c == common::STX) startFrame();
                break;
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

FrameReader::Event FrameReader::next(int64_t waitMs) {
    if (!m_events.empty() || m_stream == nullptr) return take();
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    char buf[kReadChunk];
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
            ByteStream::Result r = m_stream->read(buf, sizeof buf);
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
