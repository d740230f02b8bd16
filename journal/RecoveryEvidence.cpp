#include "journal/RecoveryEvidence.h"

#include <cstdint>
#include <limits>

#include "core/Clock.h"
#include "core/Parse.h"

namespace velquin::recovery {

namespace {

using std::chrono::milliseconds;

// The longest a setting allows, for a record that does not say (an older version's).
constexpr int64_t kLongestSettingMs = std::numeric_limits<int32_t>::max();
// A payment without a time-out may wait this long for the card after its process stopped
// waiting: the longest card wait counted.
constexpr auto kLongestCardWait = std::chrono::minutes(10);

// A span of the payment's own waits, which are protocol milliseconds like every wait of the
// library, on the wall clock of the journal's times: the same length unless a test runs the
// clock faster (Clock::setSpeedUp), when the payment's waits were that much shorter too.
std::chrono::system_clock::duration onWallClock(int64_t protocolMs) {
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(protocolMs) /
                                                  Clock::speedUp()));
}

}  // namespace

RunWindow runWindowOf(const JournalEntry& entry) {
    RunWindow w;
    const std::optional<std::chrono::system_clock::time_point> sent =
        Journal::timeOf(entry.sent.get("time"));
    if (!sent) {
        w.basis = "the journal does not say when it went out";
        return w;
    }
    const std::optional<int32_t> timeout = parseInt32(entry.sent.get("timeout"));
    const std::optional<int32_t> recordedGrace = parseInt32(entry.sent.get("cancelGrace"));
    const int64_t grace = recordedGrace && *recordedGrace >= 0 ? *recordedGrace : kLongestSettingMs;
    if (!timeout || (*timeout <= 0 && *timeout != -1)) {
        w.ends = *sent + onWallClock(kLongestSettingMs + grace);
        w.basis =
            "the journal does not record its time-out (an older version wrote it), so the "
            "longest the settings allow counts";
        return w;
    }
    if (*timeout > 0) {
        w.ends = *sent + onWallClock(int64_t{*timeout} + grace);
        w.basis = "its time-out of " + std::to_string(*timeout) + " ms and cancel grace of " +
                  std::to_string(grace) + " ms";
        return w;
    }
    // No time-out: the payment ran as long as its process waited.
    const std::optional<std::chrono::system_clock::time_point> ended =
        entry.end ? Journal::timeOf(entry.end->get("time")) : std::nullopt;
    if (!ended) {
        w.basis =
            "it had no time-out and its process left no end record: it may run for as "
            "long as that process waits";
        return w;
    }
    w.ends = std::max(*ended, *sent) + onWallClock(milliseconds(kLongestCardWait).count() + grace);
    w.basis =
        "it had no time-out: ten minutes, the longest card wait, and its grace after it "
        "ended";
    return w;
}

namespace {

// When the terminal was known to hold `e` as approved; none when it was not.
std::optional<std::chrono::system_clock::time_point> heldApprovedSince(const JournalEntry& e) {
    if (e.resolved && e.resolved->get("resolution") == "Accepted") {
        return Journal::timeOf(e.resolved->get("time"));
    }
    if (e.end && e.end->get("outcome") == "Accepted") return Journal::timeOf(e.end->get("time"));
    return std::nullopt;
}

}  // namespace

const JournalEntry* anchorOf(const std::vector<JournalEntry>& entries, const JournalEntry& entry) {
    const std::optional<std::chrono::system_clock::time_point> sent =
        Journal::timeOf(entry.sent.get("time"));
    if (!sent) return nullptr;
    const JournalEntry* anchor = nullptr;
    std::chrono::system_clock::time_point anchorHeld{};
    for (const JournalEntry& e : entries) {
        if (e.id == entry.id || e.sent.get("ecrRefNum").empty() ||
            e.sent.get("ecrRefNum") == entry.sent.get("ecrRefNum") ||
            e.sent.get("link") != entry.sent.get("link") ||
            e.sent.get("address") != entry.sent.get("address")) {
            continue;
        }
        const std::optional<std::chrono::system_clock::time_point> held = heldApprovedSince(e);
        if (held && *held <= *sent && (!anchor || *held > anchorHeld)) {
            anchor = &e;
            anchorHeld = *held;
        }
    }
    return anchor;
}

}  // namespace velquin::recovery
