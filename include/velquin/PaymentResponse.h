#pragma once

#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// The terminal's answer to a PaymentRequest; empty (no value) until a reply fills it.
struct VELQUIN_EXPORT PaymentResponse {
    using Text = std::optional<std::string>;
    Text ResultCode, ResultTxt;
};

}  // namespace velquin
