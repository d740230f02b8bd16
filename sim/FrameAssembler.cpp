/*
 * Sorts a byte stream with a three-state machine that keeps its place between feed() calls, so a
 * frame may arrive in pieces of any size. Bytes gather in m_frame from STX on and leave it as one
 * piece.
 */
#include "sim/FrameAssembler.h"

#include <utility>

namespace velquin::sim {

// Three bytes are the shortest frame: STX, ETX, LRC.
FrameAssembler::FrameAssembler(std::size_t maxFrameBytes)
    : m_max(maxFrameBytes < 3 ? 3 : maxFrameBytes) {}

void FrameAssembler::feed(std::string_view bytes, std::vector<Piece>& out) {
    for (char c : bytes) {
        switch (m_state) {
            case State::Idle:
                if (c == kStx) {
                    m_frame.assign(1, c);
                    m_state = State::Body;
                } else {
                    out.push_back({Piece::Kind::Byte, std::string(1, c)});
                }
                break;
            case State::Body:
                m_frame += c;
                if (c == kEtx) {
                    // The next byte is the LRC whatever its value, even one equal to STX or ETX.
                    m_state = State::Lrc;
                } else if (m_frame.size() + 2 > m_max) {
                    // No room left for ETX and LRC: give the bytes up instead of growing.
                    out.push_back({Piece::Kind::Oversize, std::move(m_frame)});
                    m_frame.clear();
                    m_state = State::Idle;
                }
                break;
            case State::Lrc:
                m_frame += c;
                out.push_back({Piece::Kind::Frame, std::move(m_frame)});
                m_frame.clear();
                m_state = State::Idle;
                break;
        }
    }
}

// Afterwards the next byte is read as being outside a frame.
std::string FrameAssembler::takePartial() {
    std::string partial = std::move(m_frame);
    m_frame.clear();
    m_state = State::Idle;
    return partial;
}

}  // namespace velquin::sim
