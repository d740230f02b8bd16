/*
 * Runs Terminal::serve over a pseudo-terminal on one thread, from construction until stop.
 */
#include "sim/SerialFront.h"

namespace velquin::sim {

SerialFront::SerialFront(Terminal& terminal) : SerialFront(terminal, Options()) {}

SerialFront::SerialFront(Terminal& terminal, Options options)
    : m_channel(std::make_unique<PtyChannel>(options.baudRate)) {
    m_thread = std::thread([&terminal, channel = m_channel.get()] { terminal.serve(*channel); });
}

SerialFront::~SerialFront() {
    stop();
}

void SerialFront::stop() {
    if (!m_thread.joinable()) return;
    // Must precede the join, which would otherwise wait on a thread still blocked on the channel.
    m_channel->interrupt();
    m_thread.join();
}

}  // namespace velquin::sim
