#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velquin::cli {

enum class Command {
    Help,
    Version,
    Payment,
    Manage,
    Batch,
    Report,
    Config,
    Sig2Pic,
    Pending,
    Recover,
    Acknowledge
};

// A shortcut option of a transaction command that sets one request property: "--amount 100"
// sets Amount; with a lookup, "--tender CREDIT" sets TenderType to what the request's own
// Parse* function gives for the name; "--ext-file FILE" sets ExtData to the file's content.
struct NamedOption {
    std::string_view option;                          // "--tender"
    std::string_view property;                        // "TenderType"
    int32_t (*lookup)(const std::string&) = nullptr;  // nullptr: the value is the text itself
    std::string_view help = {};
    // The value names a file ("-" for standard input) whose content is the property's
    // text, so card data need not appear in the process list or the shell history.
    bool fromFile = false;
};

// The shortcut options of `command`; empty for commands that send no request.
std::span<const NamedOption> namedOptions(Command command);

// A named option of `command` called `option`, or nullptr.
const NamedOption* findNamedOption(Command command, std::string_view option);

}  // namespace velquin::cli
