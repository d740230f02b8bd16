#pragma once

// Cuts a received byte stream into frames (STX ... ETX LRC) and single bytes outside
// frames (ACK, NAK, anything else), with one size bound. Not thread-safe: one per channel.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Protocol.h"

namespace velquin::sim {

struct Piece {
    enum class Kind {
        Frame,     // STX ... ETX LRC, LRC not yet judged
        Byte,      // one byte received outside a frame
        Oversize,  // the first kMaxFrameBytes of a frame that never ended in time
    };
    Kind kind;
    std::string bytes;
};

class FrameAssembler {
  public:
    explicit FrameAssembler(std::size_t maxFrameBytes = kMaxFrameBytes);

    // Consumes `bytes`, appending every completed piece to `out` in arrival order.
    void feed(std::string_view bytes, std::vector<Piece>& out);

    // The bytes of a frame begun but not finished ("" when none); resets the assembler.
    std::string takePartial();

  private:
    enum class State { Idle, Body, Lrc };

    std::size_t m_max;
    State m_state = State::Idle;
    std::string m_frame;
};

}  // namespace velquin::sim
