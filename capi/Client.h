#pragma once

#include <string>
#include <variant>
#include <vector>

#include "velquin/velquin.h"

// The state behind a velquin_client handle: one Velquin object, the settings given to it,
// the request being built and the strings handed out (kept here so they outlive the call).
struct velquin_client {
    using Request = std::variant<std::monostate, velquin::PaymentRequest, velquin::ManageRequest,
                                 velquin::BatchRequest, velquin::ReportRequest>;

    velquin::Velquin pos;                              // reads commsetting.ini
    velquin::CommSetting comm;                         // what the next transaction uses
    velquin::LogManagement log;                        // likewise, once a log setting was given
    std::vector<velquin::LogManagement::Key> logKeys;  // given so far, for velquin_save_log
    Request request;                                   // begun with velquin_begin
    size_t processed = 0;  // request index of the last velquin_process, 0 none
    const velquin::ProcessTransResult* result = nullptr;

    void (*eventCallback)(void*, const char*) = nullptr;
    void* eventUser = nullptr;

    mutable std::string error;  // velquin_last_error
    mutable std::string text;   // the last string built for a caller (JSON, outcome name)
};
