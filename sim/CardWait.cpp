/*
 * Waits for a simulated card while sending status reports and looking for a cancel. The wait loop
 * alternates between asking the watch, which scans the recorder's events, and short session pauses
 * that keep receiving, so that a cancel can reach the recorder at all.
 */
#include "sim/CardWait.h"

#include <algorithm>

namespace velquin::sim {
namespace {

// How soon a cancel is noticed during the wait.
constexpr std::chrono::milliseconds kCancelPoll(50);

}  // namespace

CancelWatch::CancelWatch(const Recorder& recorder, const Request& request)
    : m_recorder(recorder), m_connection(request.connection), m_frame(request.frame) {}

bool CancelWatch::cancelled() {
    // Once seen, a cancel is remembered and the recorder is not asked again.
    if (m_cancelled) return true;
    // A zero wait only evaluates the condition, under the recorder's lock.
    m_cancelled = m_recorder.waitFor(
        [this](const std::vector<Event>& all) {
            if (!m_started) {
                // Start behind the latest record of this request's frame, so a cancel of
                // an earlier exchange on the same line does not count.
                m_next = all.size();
                // Scans backwards for the newest matching frame. If it is event 3 of 0 to 4, the
                // search starts at 4, so a cancel recorded before the first call still counts.
                for (std::size_t i = all.size(); i-- > 0;) {
                    const Event& e = all[i];
                    if (e.connection == m_connection && e.kind == Event::Kind::Frame &&
                        e.bytes == m_frame) {
                        m_next = i + 1;
                        break;
                    }
                }
                m_started = true;
            }
            for (; m_next < all.size(); ++m_next) {
                if (all[m_next].connection == m_connection && all[m_next].isCancel()) return true;
            }
            return false;
        },
        std::chrono::milliseconds(0));
    return m_cancelled;
}

CardWaitEnd waitForCard(Session& session, CancelWatch& watch, std::chrono::milliseconds duration,
                        std::chrono::milliseconds interval,
                        const std::function<bool()>& sendStatus) {
    const SteadyClock::time_point start = SteadyClock::now();
    const SteadyClock::time_point end = start + duration;
    SteadyClock::time_point nextStatus = start;
    // With an interval of zero nextStatus would never move on, and the loop would send without
    // ever pausing.
    interval = std::max(interval, std::chrono::milliseconds(1));
    for (;;) {
        // Checked before the end time, so a cancel wins when both are due.
        if (watch.cancelled()) return CardWaitEnd::Cancelled;
        SteadyClock::time_point now = SteadyClock::now();
        if (now >= end) return CardWaitEnd::CardRead;
        if (now >= nextStatus) {
            if (!sendStatus()) return CardWaitEnd::ChannelEnded;
            // Counted from the schedule, not from now, so slow sends do not shift it: 1000 ms at
            // 300 ms intervals is due at 0, 300, 600 and 900.
            nextStatus += interval;
            continue;
        }
        auto slice = std::min({end, nextStatus, now + kCancelPoll}) - now;
        // Rounded up, since a remainder below one millisecond would otherwise become a zero pause
        // and spin the loop.
        if (!session.pause(std::chrono::ceil<std::chrono::milliseconds>(slice))) {
            return CardWaitEnd::ChannelEnded;
        }
    }
}

bool pauseFor(Session& session, std::chrono::milliseconds duration) {
    // A zero or negative duration returns true without touching the session.
    while (duration > std::chrono::milliseconds(0)) {
        auto piece = std::min(duration, std::chrono::milliseconds(Session::kMaxPause));
        if (!session.pause(piece)) return false;
        duration -= piece;
    }
    return true;
}

}  // namespace velquin::sim
