#pragma once

#include <string>
#include <string_view>

#include "core/Json.h"
#include "core/ResponseJson.h"
#include "core/ResponseProperties.h"
#include "velquin/ProcessTransResult.h"

namespace velquin::cli {

// The readable summary: "Code: OK", "Msg: SUCC", the result lines (resultText), then
// "Name: value" for every property of `response` that holds a non-empty text, one per line,
// each value kept on its line (see oneLine). Empty texts are left out: an unpacked reply
// sets dozens of them. `response` may be null (no response): then only the result lines.
template <class Response>
std::string summaryText(const ProcessTransResult& result, const Response* response) {
    std::string out = "Code: " + std::string(codeName(result.Code)) + "\n";
    out += "Msg: " + oneLine(result.Msg) + "\n";
    out += resultText(result);
    if (response == nullptr) return out;
    for (const ResponseProperty<Response>& property : responseProperties<Response>()) {
        const std::optional<std::string>& value = response->*property.member;
        if (!value || value->empty()) continue;
        out += std::string(property.name) + ": " + oneLine(*value) + "\n";
    }
    return out;
}

}  // namespace velquin::cli
