#include "core/Text.h"

// Placeholder until the encodings land.
namespace velquin::text {
std::string toAnsi(std::string_view s) { return std::string(s); }
std::string fromAnsi(std::string_view s) { return std::string(s); }
std::string fromLatin1(std::string_view s) { return std::string(s); }
std::string toLatin1(std::string_view s) { return std::string(s); }
}  // namespace velquin::text
