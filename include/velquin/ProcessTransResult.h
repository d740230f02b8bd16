#pragma once

#include <cstdint>
#include <string>

#include "velquin/export.h"

namespace velquin {

// <windows.h> (wingdi.h) defines ERROR as 0, which would turn the enumerator below into
// "0 = 0". The macro is set aside while this header declares it and restored after, so a
// program may include <windows.h> before or after this header. Where the macro is defined,
// the program names the code ProcessTransResultCode::Error, the same value under a name no
// Windows header takes.
#pragma push_macro("ERROR")
#undef ERROR

// Outcome of one ProcessTrans. OK means a reply was received and understood; whether the
// terminal approved is the response's ResultCode ("000000") and ResultTxt.
enum class ProcessTransResultCode : int32_t { ERROR = 0, Error = ERROR, OK = 1, TimeOut = 2 };

// What the caller may do next, whatever Code says:
//   Accepted      a reply with result code "000000";
//   Refused       a reply with another result code (declined, aborted, format error...);
//   NotDelivered  the terminal cannot have acted on the request: safe to run it again;
//   Unknown       the request may have reached the terminal and no reply was taken: running
//                 it again may double the transaction, recover it first.
enum class ProcessTransOutcome : int32_t {
    NotDelivered = 0,
    Accepted = 1,
    Refused = 2,
    Unknown = 3
};

struct VELQUIN_EXPORT ProcessTransResult {
    ProcessTransResultCode Code = ProcessTransResultCode::ERROR;
    std::string Msg;
    ProcessTransOutcome Outcome = ProcessTransOutcome::NotDelivered;
    // The cause in words for a person (system error and peer, TLS verification error, the
    // step that timed out); "" when there is nothing to add to Msg.
    std::string Detail;
    // The cash register reference number of a payment: the one that went out with the
    // request, or that the journal's entry for it names (also when it never went out, such
    // as a refused connection: acknowledge it by this number); "" when neither.
    std::string ECRRefNum;
};

}  // namespace velquin

#pragma pop_macro("ERROR")
