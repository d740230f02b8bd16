/*
 * Writes the error records of the report unpacking and words the reason why a code did not
 * convert.
 */
#include "report/ReportLog.h"

#include "core/Parse.h"
#include "log/Log.h"

namespace velquin {

void reportUnpackError(int32_t line, std::string_view message, std::string_view function) {
    writeErrorRecord("unpackReport", line, function, message);
}

// Meant for text that already failed to parse: "12" would be called beyond the range too.
std::string describeNoInteger(std::string_view text) {
    std::string_view t = trim(text);
    bool digitsOnly = !t.empty();
    size_t start = !t.empty() && (t.front() == '+' || t.front() == '-') ? 1 : 0;
    // A lone "-" has no digits after its sign, so it is no number.
    if (start == t.size()) digitsOnly = false;
    for (size_t i = start; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') digitsOnly = false;
    return (digitsOnly ? "beyond the 32-bit range: \"" : "no decimal number: \"") +
           std::string(text) + "\"";
}

}  // namespace velquin
