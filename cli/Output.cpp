/*
 * Gives a result code its fixed word for the summary; anything but OK and TimeOut reads "ERROR".
 */
#include "cli/Output.h"

namespace velquin::cli {

std::string_view codeName(ProcessTransResultCode code) {
    switch (code) {
        case ProcessTransResultCode::OK:
            return "OK";
        case ProcessTransResultCode::TimeOut:
            return "TimeOut";
        case ProcessTransResultCode::ERROR:
            break;
    }
    return "ERROR";
}

}  // namespace velquin::cli
