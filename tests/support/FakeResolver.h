#pragma once

// Stands in for the system resolver (transport/Resolver.h) while it lives, so that no test
// contacts a name server: records what it is asked and, unless it is told to hang, fails
// every name. A hanging one waits until release() (or a bound only a fault reaches).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "transport/Resolver.h"

namespace velquin::test {

class FakeResolver {
  public:
    static constexpr std::chrono::seconds kBound{20};

    explicit FakeResolver(bool hang = false) : m_hang(hang) {
        setResolveFunction([this](const std::string& name) { return resolve(name); });
    }
    ~FakeResolver() {
        release();
        setResolveFunction({});
        // The link stopped waiting at its deadline; the resolver thread ends here.
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kBound, [this] { return m_running == 0; });
    }

    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<std::string> asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    bool running() {
        std::lock_guard lock(m_mutex);
        return m_running > 0;
    }
    // Waits (bounded) until a name is being resolved.
    bool waitRunning() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [this] { return m_running > 0; });
    }

  private:
    Resolution resolve(const std::string& name) {
        std::unique_lock lock(m_mutex);
        m_asked.push_back(name);
        ++m_running;
        m_changed.notify_all();
        if (m_hang) m_changed.wait_for(lock, kBound, [this] { return m_released; });
        --m_running;
        m_changed.notify_all();
        Resolution r;
        r.error = "Name or service not known";
        return r;
    }

    const bool m_hang;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_asked;
    int m_running = 0;
    bool m_released = false;
};

}  // namespace velquin::test
