#pragma once

// What a terminal's "no such record" (result code 100023 of the local detail report) needs
// before it may read as "never processed": the payment can no longer be running there.

#include <chrono>
#include <optional>
#include <string>

#include "core/Journal.h"

namespace velquin::recovery {

// Until when a payment may still be running at the terminal, judged by its own time-out
// and cancel grace as its "sent" record keeps them.
struct RunWindow {
    // None: no end can be told (no time-out and no end record, or no time of sending).
    std::optional<std::chrono::system_clock::time_point> ends;
    std::string basis;  // what the end was taken from, in words
};

RunWindow runWindowOf(const JournalEntry& entry);

}  // namespace velquin::recovery
