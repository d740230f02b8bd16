/*
 * Picks the handler for a request by its command, under one mutex shared with the accessors, which
 * return copies so that callers hold no reference into guarded state.
 */
#include "sim/Shop.h"

#include "sim/DefaultResponder.h"

namespace velquin::sim {

ShopAnswer Shop::answer(const Request& request, bool cancelled) {
    const std::string command = request.command();
    std::lock_guard lock(m_mutex);
    // A command with a tender never reaches the letter switch below; only this path uses
    // `cancelled`.
    if (std::optional<Tender> tender = tenderOfCommand(command)) {
        return payment(request, *tender, cancelled);
    }
    switch (command.empty() ? '\0' : command[0]) {
        case 'A':
            return manage(request);
        case 'B':
            return settle(request);
        case 'R':
            return report(request);
        default:
            return {defaultReplyBody(request), ""};
    }
}

ShopBatch Shop::batch() const {
    std::lock_guard lock(m_mutex);
    return m_batch;
}

std::uint64_t Shop::batchNumber() const {
    std::lock_guard lock(m_mutex);
    return m_batchNumber;
}

std::vector<Shop::Record> Shop::records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

void Shop::forgetRecords() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

// Takes no lock, so the caller must already hold m_mutex. The batch number stays as it is.
void Shop::emptyBatch() {
    m_batch.clear();
    if (m_rules.detailOpenBatchOnly) m_records.clear();
}

// nullopt means the name was never stored, as distinct from an empty value.
std::optional<std::string> Shop::variable(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    auto found = m_variables.find(name);
    if (found == m_variables.end()) return std::nullopt;
    return found->second;
}

}  // namespace velquin::sim
