#pragma once

#include <optional>
#include <string>

#include "velquin/ProcessTransResult.h"

namespace velquin::cli {

// Exit statuses of velquin-cli, for scripts.
enum ExitStatus : int {
    kApproved = 0,     // the terminal answered with result code "000000"
    kNotApproved = 1,  // the terminal answered with another result code (declined, ...)
    kFailed = 2,       // no usable answer, a bad command line, an abort
    kTimedOut = 3,     // the transaction's time-out passed before the request went out
    kUnknown = 4,      // the request may have reached the terminal and no reply was taken:
                       // running it again may double it (recover first)
};

// The exit status of a transaction: its result (an Unknown outcome first) and the
// response's ResultCode (no value when the transaction produced no response).
ExitStatus exitStatus(const ProcessTransResult& result,
                      const std::optional<std::string>& resultCode);

}  // namespace velquin::cli
