#pragma once

#include <chrono>
#include <functional>

#include "velquin/Event.h"

namespace velquin {

class Log;

// Where the facade and the links report a transaction's steps. They emit; who listens is
// the caller's handler, set through Velquin::setEventHandler. Runs the handler on the
// emitting thread (the one running ProcessTrans), in emission order. A handler that throws
// is logged and otherwise ignored: the transaction goes on.
class EventSink {
  public:
    using Handler = std::function<void(const Event&)>;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Starts the clock of Event::elapsed; the log receives the handler's failures.
    void start(Log& log);
    // Fills in the elapsed time and hands `event` to the handler, if there is one.
    void emit(Event event);

  private:
    Handler m_handler;
    Log* m_log = nullptr;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace velquin
