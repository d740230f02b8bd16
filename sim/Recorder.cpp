/*
 * Keeps one list of events for all connections, and answers questions about it or waits for it to
 * change. Sessions append through open() and add(), which wake the waiting threads and then call
 * the listener. Readers work on copies taken under the mutex, while the waits test their condition
 * on the live list. The mutex is not recursive, so no method may call another locking one while
 * holding it.
 */
#include "sim/Recorder.h"

#include <utility>

#include "sim/Protocol.h"

namespace velquin::sim {

bool Event::isCancel() const {
    return kind == Kind::Frame && isCancelFrame(bytes);
}

std::size_t Recorder::open() {
    std::size_t id;
    {
        // Released before add(), which locks the same mutex. A reader may therefore see the
        // connection counted before its Opened event is stored.
        std::lock_guard lock(m_mutex);
        id = m_connections++;
    }
    add(id, Event::Kind::Opened);
    return id;
}

void Recorder::add(std::size_t connection, Event::Kind kind, std::string bytes) {
    Event event{connection, kind, std::move(bytes), SteadyClock::now()};
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        // Copied so that it can be called after unlocking: a listener may then query the recorder
        // without deadlock, and slow output does not block other sessions.
        listener = m_listener;
    }
    m_changed.notify_all();
    if (listener) listener(event);
}

void Recorder::setListener(Listener listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

std::size_t Recorder::connectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connections;
}

std::vector<Event> Recorder::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<Event> Recorder::events(std::size_t connection) const {
    std::lock_guard lock(m_mutex);
    std::vector<Event> out;
    for (const Event& e : m_events) {
        if (e.connection == connection) out.push_back(e);
    }
    return out;
}

std::string Recorder::received(std::size_t connection) const {
    std::string out;
    // events() returns a copy, so the lock is not held while the bytes are joined.
    for (const Event& e : events(connection)) {
        if (e.received()) out += e.bytes;
    }
    return out;
}

std::string Recorder::written(std::size_t connection) const {
    std::string out;
    for (const Event& e : events(connection)) {
        if (e.kind == Event::Kind::Written) out += e.bytes;
    }
    return out;
}

std::vector<std::string> Recorder::requests() const {
    std::vector<std::string> out;
    for (const Event& e : events()) {
        if (e.isRequest()) out.push_back(e.bytes);
    }
    return out;
}

std::size_t Recorder::cancelCount() const {
    std::size_t count = 0;
    for (const Event& e : events()) count += e.isCancel() ? 1 : 0;
    return count;
}

bool Recorder::waitFor(const std::function<bool(const std::vector<Event>&)>& condition,
                       Duration timeout) const {
    std::unique_lock lock(m_mutex);
    // The condition runs with the mutex held, so it must not call the recorder's own methods. It
    // is tested before waiting, after wake-ups and once more at the timeout, so events already
    // stored count.
    return m_changed.wait_for(lock, timeout, [&] { return condition(m_events); });
}

bool Recorder::waitForConnections(std::size_t count, Duration timeout) const {
    std::unique_lock lock(m_mutex);
    // The counter has no notification of its own; the wake-up comes from the Opened event that
    // open() adds after raising it.
    return m_changed.wait_for(lock, timeout, [&] { return m_connections >= count; });
}

bool Recorder::waitForRequests(std::size_t count, Duration timeout) const {
    return waitFor(
        [count](const std::vector<Event>& all) {
            std::size_t seen = 0;
            // Counts over all connections from the start of the record, not from this call; cancel
            // frames are left out.
            for (const Event& e : all) seen += e.isRequest() ? 1 : 0;
            return seen >= count;
        },
        timeout);
}

bool Recorder::waitForBytes(std::size_t connection, const std::string& bytes,
                            Duration timeout) const {
    return waitFor(
        [&](const std::vector<Event>& all) {
            // Joined anew at each test because the bytes sought may span several events, such as
            // an ACK followed by a frame.
            std::string got;
            for (const Event& e : all) {
                if (e.connection == connection && e.received()) got += e.bytes;
            }
            return got.find(bytes) != std::string::npos;
        },
        timeout);
}

bool Recorder::waitForClosed(std::size_t connection, Duration timeout) const {
    return waitFor(
        [connection](const std::vector<Event>& all) {
            for (const Event& e : all) {
                if (e.connection == connection && e.kind == Event::Kind::Closed) return true;
            }
            return false;
        },
        timeout);
}

}  // namespace velquin::sim
