#pragma once

#include <string>

#include "cli/NamedOptions.h"

namespace velquin::cli {

// The overview (every command, exit statuses), for "velquin-cli --help".
std::string overviewHelp();

// Everything about one command: its options, the names its lookups know and, for the
// transaction commands, every request property with its kind.
std::string commandHelp(Command command);

}  // namespace velquin::cli
