#pragma once

#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// The terminal's answer to a ReportRequest; empty (no value) until a reply fills it.
struct VELQUIN_EXPORT ReportResponse {
    using Text = std::optional<std::string>;
    Text ResultCode, ResultTxt;
};

}  // namespace velquin
