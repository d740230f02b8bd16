#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.h"
#include "core/MTimer.h"
#include "velquin/ProcessTransResult.h"

namespace velquin {

// What a link sees of the running transaction: the frames to send, where the reply body
// goes, the result, the deadline, the cancel and status-report fields shared with other
// threads, and the transaction's log writer. Owned by the facade for one ProcessTrans.
struct LinkContext {
    const std::vector<std::string>& frames;  // complete request frames, wire bytes
    std::string& response;                   // reply body (UTF-8), "" on failure
    ProcessTransResult& result;
    Log& log;
    const MTimer& timer;
    int32_t end;                             // deadline in ticks
    std::atomic<int32_t>& cancelFlag;        // 0 none, 1 asked, 2 cancel frame sent
    std::atomic<int32_t>& reportStatus;      // 1 while a status report waits
    std::atomic<int32_t>& reportStatusFlag;  // value of the last status report
    int32_t& ackFlag;                        // serial link state
    // PEM file of extra certificate authorities for the TLS links; "" for the system
    // store alone.
    std::string caFile = {};

    // -1 and result TimeOut / "Time Out" once the deadline has passed, else 0.
    int32_t isTimeout();
    // ConvertMessage: logs bytes sent (type 0) or received (any other type) in bracket
    // notation, unless logging is switched off.
    void convertMessage(std::string_view bytes, int32_t type);
    // Error / debug record of a link function ("Velquin::Velquin::doSocket").
    void error(int32_t line, std::string_view function, std::string_view msg);
    void debug(int32_t line, std::string_view function, std::string_view msg);
};

}  // namespace velquin
