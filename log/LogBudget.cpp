/*
 * Keeps a byte allowance per thread: begin sets it, take spends it or counts the drop, and end
 * lifts it.
 */
#include "log/LogBudget.h"

namespace velquin::logbudget {

namespace {

struct TransactionBudget {
    bool active = false;
    int64_t left = 0;
    Dropped dropped;
};
thread_local TransactionBudget t_budget;

}  // namespace

void begin(int64_t bytes) {
    t_budget = {true, bytes, {}};
}

Take take(size_t bytes) {
    if (!t_budget.active) return Take::Written;
    const auto size = static_cast<int64_t>(bytes);
    // A drop spends nothing: with 100 left, a record of 150 is dropped but a later one of 80 is
    // written.
    if (t_budget.left >= size) {
        t_budget.left -= size;
        return Take::Written;
    }
    const bool first = t_budget.dropped.records == 0;
    ++t_budget.dropped.records;
    t_budget.dropped.bytes += size;
    return first ? Take::FirstDropped : Take::Dropped;
}

Dropped dropped() {
    return t_budget.active ? t_budget.dropped : Dropped{};
}

void end() {
    // Clears the drop counts too, so dropped() has to be read before this.
    t_budget = {};
}

}  // namespace velquin::logbudget
