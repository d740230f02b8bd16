#pragma once

// A journal entry as the public API lists it (journal/Recovery.cpp, journal/Acknowledge.cpp).

#include "journal/Journal.h"
#include "velquin/Recovery.h"

namespace velquin {

// The entry's sent record, with State "sent" (no end record) or its end's outcome, and
// the Detail of its latest end or recovery.
PendingTransaction pendingOf(const JournalEntry& e);

}  // namespace velquin
