#pragma once

// What a terminal's "no such record" (result code 100023 of the local detail report) needs
// before it may read as "never processed": the payment can no longer be running there, and
// the terminal's records reach back to when it went out. A terminal that was restarted or
// swapped, or whose report covers only its open batch, has no record of a payment it did
// take; the record of an earlier payment that it held before this one went out (the
// anchor), found again, shows that nothing was lost since.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "journal/Journal.h"

namespace velquin::recovery {

// Until when a payment may still be running at the terminal, judged by its own time-out
// and cancel grace as its "sent" record keeps them.
struct RunWindow {
    // None: no end can be told (no time-out and no end record, or no time of sending).
    std::optional<std::chrono::system_clock::time_point> ends;
    std::string basis;  // what the end was taken from, in words
};

RunWindow runWindowOf(const JournalEntry& entry);

// The anchor of `entry` among `entries`: the latest payment to the same terminal (link and
// address) with an ECRRefNum that the terminal held, as approved, before `entry` went out
// (it ended Accepted, or a recovery found it Accepted, no later than that). None when the
// journal knows no such payment.
const JournalEntry* anchorOf(const std::vector<JournalEntry>& entries, const JournalEntry& entry);

}  // namespace velquin::recovery
