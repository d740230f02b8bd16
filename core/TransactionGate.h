#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquin {

// One call at a time per Velquin object. ProcessTrans and RecoverTransactions hold the gate
// while they run; a second one finds it taken and is refused without touching anything.
// Everything else that changes the object (settings, requests, the event handler) goes
// through change(): at once when no call runs, otherwise queued until the running call has
// ended, so that the running call keeps what it started with and nothing is written under
// it. Reads of state the running call owns go through readIdle().
class TransactionGate {
  public:
    // Takes the gate for a call whose name `name()` gives ("payment SALE"), read under the
    // gate's lock. False when a call runs; `running` is then that call's name.
    bool enter(const std::function<std::string()>& name, std::string& running);
    // Applies the changes queued meanwhile, in order, then frees the gate.
    void leave() noexcept;

    // The name of the running call; "" when none runs.
    std::string running() const;

    // Runs `apply` now, under the gate's lock, when no call runs; otherwise queues it for
    // leave(). `apply` should only move what it captured: it may run inside leave().
    void change(std::function<void()> apply);

    // `read()` under the gate's lock, unless a call runs on another thread: then `busy`.
    // The running call's own thread (its event handler) reads what the call has so far.
    template <class Read, class T>
    T readIdle(Read read, T busy) const {
        std::lock_guard lock(m_mutex);
        if (m_taken && m_thread != std::this_thread::get_id()) return busy;
        return read();
    }
    // `apply()` under the gate's lock, whether a call runs or not: for state the running
    // call itself updates (a resolved address) and others may read meanwhile.
    template <class Apply>
    auto locked(Apply apply) const {
        std::lock_guard lock(m_mutex);
        return apply();
    }

  private:
    mutable std::mutex m_mutex;
    bool m_taken = false;
    std::thread::id m_thread;
    std::string m_name;
    std::vector<std::function<void()>> m_queued;
};

// Holds the gate for one scope: entered at construction (when free), left at destruction.
class GateHold {
  public:
    GateHold(TransactionGate& gate, const std::function<std::string()>& name)
        : m_gate(gate), m_entered(gate.enter(name, m_running)) {}
    ~GateHold() {
        if (m_entered) m_gate.leave();
    }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

    bool entered() const { return m_entered; }
    // The call that holds the gate when this one could not enter it.
    const std::string& running() const { return m_running; }

  private:
    TransactionGate& m_gate;
    std::string m_running;
    bool m_entered;
};

}  // namespace velquin
