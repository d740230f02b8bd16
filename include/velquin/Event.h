#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "velquin/ProcessTransResult.h"
#include "velquin/export.h"

namespace velquin {

// The steps of a transaction, in the order they can happen. A transaction that fails early
// skips steps; RequestSent to Nak repeat per frame and per sending; StatusReport can come
// any number of times while the terminal works; Finished always ends it.
enum class EventKind : int32_t {
    Connecting = 0,           // link, peer: the link is being opened
    Connected = 1,            // link, peer: the connection or device is open
    RequestSent = 2,          // frame of frames: a request frame went out
    RequestAcknowledged = 3,  // frame of frames: the terminal acknowledged it (ACK)
    Nak = 4,                  // frame of frames: the terminal refused it (NAK)
    StatusReport = 5,         // status: the terminal reported what it is doing
    ReplyReceived = 6,        // command, resultCode: the terminal's reply arrived
    CancelSent = 7,           // the cancel command went out to the terminal
    Finished = 8,             // result: ProcessTrans is about to return it
};

// "Connecting", "Connected", ... the enumerator's own name; "" for a value outside it.
VELQUIN_EXPORT std::string_view eventKindName(EventKind kind);

// One step of a running transaction, given to the handler of Velquin::setEventHandler. Only
// the fields named for its kind are filled; the others keep their defaults. Valid only
// during the handler call: copy what you keep.
struct Event {
    EventKind kind = EventKind::Connecting;
    std::chrono::milliseconds elapsed{0};        // since ProcessTrans started
    std::string link = {};                       // "UART", "TCP", "SSL", "HTTP" or "HTTPS"
    std::string peer = {};                       // "127.0.0.1:10009", "/dev/ttyUSB0"
    int32_t frame = 0;                           // 1-based number of the request frame
    int32_t frames = 0;                          // request frames in the transaction
    int32_t status = -1;                         // the value GetReportedStatus gives for it
    std::string command = {};                    // the reply's command code, "T01"
    std::string resultCode = {};                 // the reply's result code, "000000"
    const ProcessTransResult* result = nullptr;  // Finished: what ProcessTrans returns
};

}  // namespace velquin
