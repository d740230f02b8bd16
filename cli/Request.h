#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/NamedOptions.h"
#include "cli/Options.h"
#include "velquin/Properties.h"

namespace velquin::cli {

// Whole content of the file `name`, or of standard input for "-"; nothing when it cannot
// be read or holds more than 16 MiB. A FIFO is read like standard input (the user named
// it: "--ext-file <(...)").
std::optional<std::string> readValueFile(const std::string& name);

// Applies the assignments of `command`'s command line to `request`, in order: a lookup
// option's name becomes its number through the request's own Parse* function, a file
// option's value becomes the file's content, then the property is set by name. Returns ""
// or a message naming the option and the problem.
template <class Request>
std::string buildRequest(Command command, const std::vector<Assignment>& assignments,
                         Request& request) {
    for (const Assignment& assignment : assignments) {
        std::string value = assignment.value;
        const NamedOption* named = findNamedOption(command, assignment.option);
        if (named != nullptr && named->lookup != nullptr) {
            int32_t number = named->lookup(value);
            if (number < 0) {
                return assignment.option + ": unknown name \"" + value + "\" (velquin-cli " +
                       std::string(commandName(command)) + " --help lists the names)";
            }
            value = std::to_string(number);
        } else if (named != nullptr && named->fromFile) {
            std::optional<std::string> content = readValueFile(value);
            if (!content) return assignment.option + ": cannot read \"" + value + "\"";
            value = std::move(*content);
        }
        std::string refused = setProperty(request, assignment.property, value);
        if (!refused.empty()) return assignment.option + ": " + refused;
    }
    return "";
}

}  // namespace velquin::cli
