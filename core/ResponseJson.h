#pragma once

#include <string>
#include <string_view>

#include "core/Json.h"
#include "core/ResponseProperties.h"
#include "velquin/ProcessTransResult.h"

namespace velquin {

// "OK", "ERROR" or "TimeOut".
std::string_view codeName(ProcessTransResultCode code);
// "Accepted", "Refused", "NotDelivered" or "Unknown".
std::string_view outcomeName(ProcessTransOutcome outcome);

// The lines after Code and Msg of a readable summary: "Outcome: ...", then "Detail: ..."
// and "ECRRefNum: ..." when they are not empty.
std::string resultText(const ProcessTransResult& result);
// The same as JSON members, each behind a comma: "Outcome" and "Detail" always (so a script
// may read them unconditionally), "ECRRefNum" when a payment sent one.
std::string resultJson(const ProcessTransResult& result);

// One JSON object on one line: "Code" and "Msg", the result members (resultJson), then every
// property of `response` that has a value (the empty text included, so a script sees what
// the reply set), each a JSON string, in the order of responseProperties. What velquin-cli --json
// prints and the C API's velquin_response_json gives.
template <class Response>
std::string jsonText(const ProcessTransResult& result, const Response* response) {
    std::string out = "{\"Code\":" + jsonString(codeName(result.Code));
    out += ",\"Msg\":" + jsonString(result.Msg);
    out += resultJson(result);
    if (response != nullptr) {
        for (const ResponseProperty<Response>& property : responseProperties<Response>()) {
            const std::optional<std::string>& value = response->*property.member;
            if (!value) continue;
            out += "," + jsonString(property.name) + ":" + jsonString(*value);
        }
    }
    out += "}\n";
    return out;
}

}  // namespace velquin
