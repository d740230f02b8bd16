/*
 * Renders a transaction result and its optional response as a readable summary or as one line of
 * JSON. The public summaryText and jsonText specialisations forward to one shared template for
 * each form, which writes Code and Msg, then the rest of the result, then walks the property table
 * of the response type. The summary leaves out empty values, while the JSON keeps them.
 */
#include "velquin/ResultText.h"

#include "core/Json.h"
#include "velquin/Properties.h"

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
    // With no default label in the switch, a compiler can warn when a new enumerator has no case;
    // until it gets one, it would read as "ERROR".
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
    // NotDelivered arrives here through its break, and so would a value that has no case.
    return "NotDelivered";
}

namespace {

// The summary's lines after Code and Msg.
std::string resultText(const ProcessTransResult& result) {
    std::string out = "Outcome: " + std::string(outcomeName(result.Outcome)) + "\n";
    if (!result.Detail.empty()) out += "Detail: " + oneLine(result.Detail) + "\n";
    if (!result.ECRRefNum.empty()) out += "ECRRefNum: " + oneLine(result.ECRRefNum) + "\n";
    return out;
}

// The JSON members after Code and Msg, each behind a comma.
std::string resultJson(const ProcessTransResult& result) {
    // Each member brings its own comma in front, which works because Code and Msg are already
    // written.
    std::string out = ",\"Outcome\":" + jsonString(outcomeName(result.Outcome));
    out += ",\"Detail\":" + jsonString(result.Detail);
    // Only payments send one; the report response has an ECRRefNum property of its own.
    if (!result.ECRRefNum.empty()) out += ",\"ECRRefNum\":" + jsonString(result.ECRRefNum);
    return out;
}

template <class Response>
std::string summaryOf(const ProcessTransResult& result, const Response* response) {
    std::string out = "Code: " + std::string(codeName(result.Code)) + "\n";
    out += "Msg: " + oneLine(result.Msg) + "\n";
    out += resultText(result);
    // Without a response the summary ends after the result's own lines.
    if (response == nullptr) return out;
    for (const ResponseProperty<Response>& property : responseProperties<Response>()) {
        const std::optional<std::string>& value = response->*property.member;
        // An unset value and an empty one both give no line, so the summary cannot tell them
        // apart; jsonOf can.
        if (!value || value->empty()) continue;
        out += std::string(property.name) + ": " + oneLine(*value) + "\n";
    }
    return out;
}

template <class Response>
std::string jsonOf(const ProcessTransResult& result, const Response* response) {
    std::string out = "{\"Code\":" + jsonString(codeName(result.Code));
    out += ",\"Msg\":" + jsonString(result.Msg);
    out += resultJson(result);
    if (response != nullptr) {
        for (const ResponseProperty<Response>& property : responseProperties<Response>()) {
            const std::optional<std::string>& value = response->*property.member;
            // Only an unset value is skipped: a Message set to the empty text still gets its key,
            // with an empty string behind it.
            if (!value) continue;
            out += "," + jsonString(property.name) + ":" + jsonString(*value);
        }
    }
    // The closing newline lets several objects be written one after another, one to a line.
    out += "}\n";
    return out;
}

}  // namespace

// The response type is deduced from the pointer and selects the table. These specialisations are
// what other files link against, as the templates they call are local to this one.
template <>
std::string summaryText<PaymentResponse>(const ProcessTransResult& result,
                                         const PaymentResponse* response) {
    return summaryOf(result, response);
}
template <>
std::string summaryText<ManageResponse>(const ProcessTransResult& result,
                                        const ManageResponse* response) {
    return summaryOf(result, response);
}
template <>
std::string summaryText<BatchResponse>(const ProcessTransResult& result,
                                       const BatchResponse* response) {
    return summaryOf(result, response);
}
template <>
std::string summaryText<ReportResponse>(const ProcessTransResult& result,
                                        const ReportResponse* response) {
    return summaryOf(result, response);
}
// As with summaryText, a new response type needs its own specialisation here besides its property
// table.
template <>
std::string jsonText<PaymentResponse>(const ProcessTransResult& result,
                                      const PaymentResponse* response) {
    return jsonOf(result, response);
}
template <>
std::string jsonText<ManageResponse>(const ProcessTransResult& result,
                                     const ManageResponse* response) {
    return jsonOf(result, response);
}
template <>
std::string jsonText<BatchResponse>(const ProcessTransResult& result,
                                    const BatchResponse* response) {
    return jsonOf(result, response);
}
template <>
std::string jsonText<ReportResponse>(const ProcessTransResult& result,
                                     const ReportResponse* response) {
    return jsonOf(result, response);
}

}  // namespace velquin
