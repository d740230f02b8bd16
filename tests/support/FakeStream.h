#pragma once

// A byte stream for tests, played from a list of pieces, so a reader or a link can be driven
// without a socket.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "transport/ByteStream.h"

namespace velquin::test {

// A peer played from a list of pieces: bytes arriving (one read may take part of a piece),
// silence of some protocol ms, the end of the stream, a failing read, or a readable
// stream that yields nothing. Silence passes on the protocol clock, which the fixture
// speeds up.
class FakeStream final : public ByteStream {
  public:
    struct Piece {
        enum Type { Bytes, Silence, Close, Fail, Nothing } type;
        std::string bytes;
        int64_t ms = 0;
    };
    static Piece bytes(std::string b) { return {Piece::Bytes, std::move(b), 0}; }
    static Piece silence(int64_t ms) { return {Piece::Silence, {}, ms}; }
    static Piece peerCloses() { return {Piece::Close, {}, 0}; }
    static Piece readFails() { return {Piece::Fail, {}, 0}; }
    static Piece emptyRead() { return {Piece::Nothing, {}, 0}; }

    explicit FakeStream(std::vector<Piece> pieces) : m_pieces(pieces.begin(), pieces.end()) {}

    bool waitReadable(int64_t waitMs) override {
        if (m_pieces.empty()) {
            Clock::sleepMs(waitMs < 0 ? 1000 : waitMs);  // the peer stays silent
            return false;
        }
        Piece& p = m_pieces.front();
        if (p.type != Piece::Silence) return true;
        // Silence is measured on the clock, so oversleeping never makes it shorter.
        if (m_silenceEnd < 0) m_silenceEnd = Clock::nowMs() + p.ms;
        int64_t left = m_silenceEnd - Clock::nowMs();
        Clock::sleepMs(waitMs < 0 ? left : std::min(waitMs, left));
        if (Clock::nowMs() >= m_silenceEnd) {
            m_pieces.pop_front();
            m_silenceEnd = -1;
        }
        return false;
    }
    size_t bytesWaiting() override {
        return !m_pieces.empty() && m_pieces.front().type == Piece::Bytes
                   ? m_pieces.front().bytes.size() - m_offset
                   : 0;
    }
    Result read(char* buf, size_t max) override {
        if (m_pieces.empty() || m_pieces.front().type == Piece::Silence)
            return result(Status::Idle);
        Piece& p = m_pieces.front();
        switch (p.type) {
            case Piece::Close:
                m_ended = true;
                return result(Status::Closed);
            case Piece::Fail:
                m_ended = true;
                return result(Status::Failed, 0, "Connection reset by peer");
            case Piece::Nothing:
                m_pieces.pop_front();
                return result(Status::Idle);
            default:
                break;
        }
        size_t n = std::min(max, p.bytes.size() - m_offset);
        std::memcpy(buf, p.bytes.data() + m_offset, n);
        m_offset += n;
        if (m_offset == p.bytes.size()) {
            m_pieces.pop_front();
            m_offset = 0;
        }
        return result(Status::Ok, n);
    }
    Result writeAll(std::string_view b, int64_t) override {
        m_written += b;
        return result(Status::Ok, b.size());
    }
    bool connected() const override { return !m_ended; }
    void close() override { m_ended = true; }

    // Every byte written to the peer, in order.
    const std::string& written() const { return m_written; }

  private:
    static Result result(Status status, size_t count = 0, std::string error = {}) {
        return Result{status, count, std::move(error)};
    }

    std::deque<Piece> m_pieces;
    size_t m_offset = 0;        // into the front piece's bytes
    int64_t m_silenceEnd = -1;  // when the front silence ends, once it has begun
    bool m_ended = false;
    std::string m_written;
};

}  // namespace velquin::test
