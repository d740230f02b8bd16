#pragma once

#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// The terminal's answer to a ManageRequest; empty (no value) until a reply fills it.
struct VELQUIN_EXPORT ManageResponse {
    using Text = std::optional<std::string>;
    Text ResultCode, ResultTxt;
};

}  // namespace velquin
