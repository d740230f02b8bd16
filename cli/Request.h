#pragma once

#include <string>
#include <vector>

#include "cli/NamedOptions.h"
#include "cli/Options.h"
#include "cli/RequestProperties.h"

namespace velquin::cli {

// Applies the assignments of `command`'s command line to `request`, in order: a lookup
// option's name becomes its number through the request's own Parse* function, then the
// property is set by name. Returns "" or a message naming the option and the problem.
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
        }
        std::string refused = setProperty(request, assignment.property, value);
        if (!refused.empty()) return assignment.option + ": " + refused;
    }
    return "";
}

}  // namespace velquin::cli
