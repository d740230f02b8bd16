#include "core/ResponseJson.h"

namespace velquin {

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

std::string_view outcomeName(ProcessTransOutcome outcome) {
    switch (outcome) {
        case ProcessTransOutcome::Accepted:
            return "Accepted";
        case ProcessTransOutcome::Refused:
            return "Refused";
        case ProcessTransOutcome::Unknown:
            return "Unknown";
        case ProcessTransOutcome::NotDelivered:
            break;
    }
    return "NotDelivered";
}

}  // namespace velquin
