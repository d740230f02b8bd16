#pragma once

#include <cstdint>
#include <string>

#include "velquin/export.h"

namespace velquin {

// Outcome of one ProcessTrans. OK means a reply was received and understood; whether the
// terminal approved is the response's ResultCode ("000000") and ResultTxt.
enum class ProcessTransResultCode : int32_t { ERROR = 0, OK = 1, TimeOut = 2 };

struct VELQUIN_EXPORT ProcessTransResult {
    ProcessTransResultCode Code = ProcessTransResultCode::ERROR;
    std::string Msg;
};

}  // namespace velquin
