/*
 * Pairs request frames with answers: serve() reads frames from one channel, and next() picks a
 * number and a Responder for each under the lock. The responder runs after the lock is released,
 * so a slow answer on one channel does not hold up another.
 */
#include "sim/Terminal.h"

#include <utility>

#include "sim/DefaultResponder.h"

namespace velquin::sim {

Responder fromScript(Script script) {
    return [script = std::move(script)](const Request& request, Session& session) {
        runScript(script, request, session);
    };
}

Terminal::Terminal() : m_responder(defaultResponder) {}

void Terminal::setResponder(Responder responder) {
    std::lock_guard lock(m_mutex);
    m_responder = responder ? std::move(responder) : Responder(defaultResponder);
}

void Terminal::addScript(Script script) {
    std::lock_guard lock(m_mutex);
    m_scripts.push_back(std::move(script));
}

std::size_t Terminal::queuedScripts() const {
    std::lock_guard lock(m_mutex);
    return m_scripts.size();
}

Responder Terminal::next(std::size_t& index) {
    std::lock_guard lock(m_mutex);
    // Numbered under the same lock that takes the script: with two scripts queued at the start,
    // request 0 gets the first and request 1 the second.
    index = m_requests.fetch_add(1);
    if (m_scripts.empty()) return m_responder;
    Responder scripted = fromScript(std::move(m_scripts.front()));
    m_scripts.pop_front();
    return scripted;
}

void Terminal::serve(Channel& channel) {
    std::size_t connection = m_recorder.open();
    Session session(channel, m_recorder, connection);
    while (std::optional<std::string> frameBytes = session.nextRequestFrame()) {
        std::size_t index = 0;
        Responder responder = next(index);
        responder(makeRequest(std::move(*frameBytes), index, connection), session);
    }
}

}  // namespace velquin::sim
