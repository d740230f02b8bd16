#pragma once

// What a console tool (velquin-cli) tells a person whose serial port would not open: how
// this system names its ports and what keeps one from opening. Part of the tool, as
// Interrupt.h is.

namespace velquin::platform {

// The words after "check --serial (PORT; ": the port names, then what else to check.
const char* serialPortAdvice();

}  // namespace velquin::platform
