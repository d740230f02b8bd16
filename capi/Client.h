#pragma once

#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "log/Log.h"
#include "velquin/velquin.h"

// The state behind a velquin_client handle: one Velquin object, the settings given to it,
// the request being built and the strings handed out (kept here so they outlive the call).
//
// While velquin_process or a journal call runs (`processing`), the client's state belongs to
// it: the other calls are refused or show the refusal a second call got (`busy`), which is
// written when the run starts and stays unchanged until it ends. `lock` guards every
// reading and writing of the state outside the run itself; it is never held while the
// call runs, so the event callback may call in.
struct velquin_client {
    using Request = std::variant<std::monostate, velquin::PaymentRequest, velquin::ManageRequest,
                                 velquin::BatchRequest, velquin::ReportRequest>;

    velquin::Velquin pos;                              // reads commsetting.ini
    velquin::CommSetting comm;                         // what the next transaction uses
    velquin::LogManagement log;                        // likewise, once a log setting was given
    std::vector<velquin::LogManagement::Key> logKeys;  // given so far, for velquin_save_log
    velquin::LogSwitches logSwitches;  // switch, level and days given: used without the file
    Request request;                   // begun with velquin_begin
    size_t processed = 0;              // request index of the last velquin_process, 0 none
    const velquin::ProcessTransResult* result = nullptr;

    mutable std::mutex lock;
    bool processing = false;  // velquin_process or a journal call holds the client
    struct Busy {
        velquin::ProcessTransResult result;  // TRANSACTION IN PROGRESS, naming the running call
        std::string error;                   // velquin_last_error meanwhile
        std::string json;                    // velquin_response_json meanwhile
    } busy;

    mutable std::string error;  // velquin_last_error
    mutable std::string text;   // the last string built for a caller (JSON, outcome name)
};
