#pragma once

#include <string_view>

#include "transport/FrameReader.h"
#include "transport/LinkContext.h"

namespace velquin {

// Logs bytes that a link reads outside a FrameReader (one at a time, while it waits for
// the ACK of a frame) as the units the frame reader would make of them: a frame together
// with the stray bytes before it, a control byte, or, when the wait ends, whatever is held.
// So a reply that comes too early, however long and behind however much noise, is one
// record that the masker judges as the frame it is, never a run of pieces. What is held is
// bounded by the frame reader's own bound.
class ReceivedUnits {
  public:
    explicit ReceivedUnits(LinkContext& ctx) : m_ctx(ctx) {}
    ReceivedUnits(const ReceivedUnits&) = delete;
    ReceivedUnits& operator=(const ReceivedUnits&) = delete;
    // What is still held is logged: no way out of a wait leaves received bytes unlogged.
    ~ReceivedUnits() { flush(); }

    // Bytes as they were read, in pieces of any size: each unit they complete is logged.
    void add(std::string_view bytes);
    // The wait ended: what is held is logged as one unit.
    void flush();

  private:
    void logCompleted();

    LinkContext& m_ctx;
    FrameReader m_units;
};

}  // namespace velquin
