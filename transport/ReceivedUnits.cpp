/*
 * Feeds raw bytes to a frame reader and logs the units it completes, draining it after each feed
 * or gap.
 */
#include "transport/ReceivedUnits.h"

namespace velquin {

void ReceivedUnits::add(std::string_view bytes) {
    m_units.feed(bytes);
    logCompleted();
}

void ReceivedUnits::flush() {
    m_units.gap();
    logCompleted();
}

void ReceivedUnits::logCompleted() {
    for (FrameReader::Event ev = m_units.take(); ev.kind != FrameReader::Kind::None;
         ev = m_units.take()) {
        if (!ev.raw.empty()) m_ctx.logReceived(ev.raw);
    }
}

}  // namespace velquin
