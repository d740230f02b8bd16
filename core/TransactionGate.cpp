/*
 * Keeps calls apart with a flag rather than a held mutex: each method locks only briefly, so a
 * second call is refused and a change queued without waiting for the running call to end.
 */
#include "core/TransactionGate.h"

#include <utility>

namespace velquin {

bool TransactionGate::enter(const std::function<std::string()>& name, std::string& running) {
    std::lock_guard lock(m_mutex);
    if (m_taken) {
        running = m_name;
        return false;
    }
    // Comes before the gate is marked taken, so an exception from name() leaves it free.
    m_name = name();
    m_taken = true;
    m_thread = std::this_thread::get_id();
    return true;
}

void TransactionGate::leave() noexcept {
    std::lock_guard lock(m_mutex);
    std::vector<std::function<void()>> queued;
    queued.swap(m_queued);
    // The mutex stays held throughout, so no call can enter between two changes, and a change must
    // not use this gate itself.
    for (std::function<void()>& apply : queued) {
        try {
            apply();
        } catch (...) {
            // Only a failed allocation can get here; the change is lost, the gate freed.
        }
    }
    m_taken = false;
    m_thread = {};
    m_name.clear();
}

std::string TransactionGate::running() const {
    std::lock_guard lock(m_mutex);
    return m_taken ? m_name : std::string();
}

void TransactionGate::change(std::function<void()> apply) {
    std::lock_guard lock(m_mutex);
    if (m_taken) {
        m_queued.push_back(std::move(apply));
    } else {
        apply();
    }
}

}  // namespace velquin
