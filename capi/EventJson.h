#pragma once

#include <string>

#include "velquin/Event.h"

namespace velquin::capi {

// `event` as one JSON object: "kind" and "ms" (elapsed milliseconds), then its kind's
// fields: link, peer; frame, frames; status; command, resultCode; for Finished the result's
// code, msg, outcome, detail and ECRRefNum.
std::string eventJson(const Event& event);

}  // namespace velquin::capi
