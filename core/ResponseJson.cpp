/*
 * Turns a transaction result into the text lines and JSON members that follow Code and Msg in an
 * output. resultText and resultJson both take the outcome's name from outcomeName, so the two
 * forms spell it alike.
 */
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
    // ERROR breaks out of the switch and lands here, as does a value outside the enumerators, so
    // the view always points at a literal.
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

std::string resultText(const ProcessTransResult& result) {
    std::string out = "Outcome: " + std::string(outcomeName(result.Outcome)) + "\n";
    if (!result.Detail.empty()) out += "Detail: " + oneLine(result.Detail) + "\n";
    if (!result.ECRRefNum.empty()) out += "ECRRefNum: " + oneLine(result.ECRRefNum) + "\n";
    return out;
}

std::string resultJson(const ProcessTransResult& result) {
    std::string out = ",\"Outcome\":" + jsonString(outcomeName(result.Outcome));
    out += ",\"Detail\":" + jsonString(result.Detail);
    // Only payments send one; the report response has an ECRRefNum property of its own.
    if (!result.ECRRefNum.empty()) out += ",\"ECRRefNum\":" + jsonString(result.ECRRefNum);
    // The leading commas rely on the caller having written at least one member before this text.
    return out;
}

}  // namespace velquin
