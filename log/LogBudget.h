#pragma once

#include <cstddef>
#include <cstdint>

namespace velquin::logbudget {

// What the transaction running on the calling thread may still add to the log. Every log
// writer on the thread draws on it (the transaction's own and the short-lived writers of
// the packers and unpackers), so a terminal cannot flood the log through any of them.
// Outside a transaction records are not bounded.

// A transaction on this thread begins with bytes to spend.
void begin(int64_t bytes);

enum class Take {
    Written,       // within the budget (or no transaction): write the record
    FirstDropped,  // the first record beyond it: dropped, and the writer says so once
    Dropped,       // a further record beyond it: dropped and counted
};
// A record of bytes is about to be written.
Take take(size_t bytes);

// The records and bytes dropped so far in this thread's transaction (0 outside one).
struct Dropped {
    int64_t records = 0;
    int64_t bytes = 0;
};
Dropped dropped();

// The transaction on this thread ended.
void end();

}  // namespace velquin::logbudget
