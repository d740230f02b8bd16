/*
 * Moves bytes between one Channel and its user, records them, and sorts what arrives. All
 * receiving goes through pump, which queues pieces in the inbox; the waits for a byte or a request
 * frame take pieces from there and pump again only when it is empty. Frames met while waiting for
 * a byte are set aside for nextRequestFrame. Once the channel has ended, m_ended stays set and
 * nothing more is read or written, though frames already queued are still handed out.
 */
#include "sim/Session.h"

#include <algorithm>
#include <utility>

#include "sim/Protocol.h"

namespace velquin::sim {
namespace {

constexpr std::size_t kReadChunk = 4096;

}  // namespace

Session::Session(Channel& channel, Recorder& recorder, std::size_t connection)
    : m_channel(channel), m_recorder(recorder), m_connection(connection) {}

// Records the end once, so the first caller's reason stands. The bytes of an unfinished frame are
// recorded as Partial before the Closed event.
void Session::end(const char* who) {
    if (m_ended) return;
    m_ended = true;
    std::string partial = m_assembler.takePartial();
    if (!partial.empty()) m_recorder.add(m_connection, Event::Kind::Partial, std::move(partial));
    m_recorder.add(m_connection, Event::Kind::Closed, who);
}

Session::Pumped Session::pump(SteadyClock::time_point deadline) {
    if (m_ended) return Pumped::Ended;
    char buffer[kReadChunk];
    Channel::ReadResult got = m_channel.read(buffer, sizeof buffer, deadline);
    if (got.status == Channel::Status::Timeout) return Pumped::Timeout;
    if (got.status == Channel::Status::Closed) {
        end(m_channel.interrupted() ? "stopped" : "peer");
        return Pumped::Ended;
    }
    std::vector<Piece> pieces;
    m_assembler.feed(std::string_view(buffer, got.count), pieces);
    for (Piece& piece : pieces) {
        switch (piece.kind) {
            case Piece::Kind::Frame:
                m_recorder.add(m_connection, Event::Kind::Frame, piece.bytes);
                break;
            case Piece::Kind::Byte:
                m_recorder.add(m_connection, Event::Kind::Byte, piece.bytes);
                break;
            case Piece::Kind::Oversize:
                m_recorder.add(m_connection, Event::Kind::Partial, piece.bytes);
                m_recorder.add(m_connection, Event::Kind::Note,
                               "frame over the size bound dropped");
                // The continue applies to the for loop, so an oversize piece skips the push below
                // and never reaches the inbox.
                continue;  // nothing to act on
        }
        m_inbox.push_back(std::move(piece));
    }
    return Pumped::Data;
}

bool Session::write(std::string_view bytes) {
    if (m_ended) return false;
    // Recorded before the write, so whoever sees the bytes arrive finds them recorded.
    m_recorder.add(m_connection, Event::Kind::Written, std::string(bytes));
    // A failed write keeps the Written event recorded above, and a Closed event follows it.
    if (!m_channel.write(bytes)) {
        end(m_channel.interrupted() ? "stopped" : "peer");
        return false;
    }
    return true;
}

bool Session::writeSplit(std::string_view bytes, const std::vector<std::size_t>& cuts,
                         Duration gap) {
    std::size_t start = 0;
    for (std::size_t cut : cuts) {
        // With 10 bytes and cuts {3, 3, 20}, the second 3 and the 20 are skipped, so bytes 0 to 2
        // and then 3 to 9 go out.
        if (cut <= start || cut >= bytes.size()) continue;  // ignores empty pieces
        if (!write(bytes.substr(start, cut - start)) || !pause(gap)) return false;
        start = cut;
    }
    return write(bytes.substr(start));
}

bool Session::pause(Duration duration) {
    auto deadline = SteadyClock::now() + std::min(duration, kMaxPause);
    for (;;) {
        Pumped result = pump(deadline);
        if (result == Pumped::Ended) return false;
        // The clock is checked after data too, so a peer that keeps sending cannot stretch the
        // pause.
        if (result == Pumped::Timeout || SteadyClock::now() >= deadline) return true;
    }
}

// The inbox is searched before reading, so an ACK that came during an earlier pause counts at
// once. A timeout above kMaxPause is cut to it. Pieces behind the match stay queued.
std::optional<char> Session::waitForByte(std::string_view wanted, Duration timeout) {
    auto deadline = SteadyClock::now() + std::min(timeout, kMaxPause);
    for (;;) {
        while (!m_inbox.empty()) {
            Piece piece = std::move(m_inbox.front());
            m_inbox.pop_front();
            if (piece.kind == Piece::Kind::Byte &&
                wanted.find(piece.bytes[0]) != std::string_view::npos) {
                return piece.bytes[0];
            }
            if (piece.kind == Piece::Kind::Frame && !isCancelFrame(piece.bytes)) {
                m_laterFrames.push_back(std::move(piece.bytes));
            }
        }
        if (pump(deadline) != Pumped::Data) return std::nullopt;
    }
}

void Session::note(std::string text) {
    m_recorder.add(m_connection, Event::Kind::Note, std::move(text));
}

void Session::close() {
    if (m_ended) return;
    m_channel.close();
    end("simulator");
}

std::optional<std::string> Session::nextRequestFrame() {
    for (;;) {
        // Frames set aside by a wait are older than those in the inbox, so taking them first keeps
        // the order of arrival.
        if (!m_laterFrames.empty()) {
            std::string frameBytes = std::move(m_laterFrames.front());
            m_laterFrames.pop_front();
            return frameBytes;
        }
        while (!m_inbox.empty()) {
            Piece piece = std::move(m_inbox.front());
            m_inbox.pop_front();
            // A cancel frame with no request pending is only recorded: there is nothing
            // to cancel, and the cancel command has no reply of its own here.
            if (piece.kind == Piece::Kind::Frame && !isCancelFrame(piece.bytes)) {
                return std::move(piece.bytes);
            }
        }
        if (pump(SteadyClock::time_point::max()) == Pumped::Ended) return std::nullopt;
    }
}

}  // namespace velquin::sim
