#pragma once

#include <span>
#include <string>

namespace velquin::cli {

// velquin-cli with the arguments after the program name; returns the exit status
// (see ExitStatus.h). Writes results to stdout, messages and status reports to stderr.
int run(std::span<const std::string> args);

}  // namespace velquin::cli
