#pragma once

// The link values of velquin-cli's command line: written the way the library expects
// ("--comm tcp" is TCP), and checked before "config" writes any of them, so a mistyped
// value is refused at once instead of failing the next transaction.

#include <string>
#include <string_view>

namespace velquin::cli {

// `value` of the link option `option` as the library expects it: a link type in upper
// case when it names one in any case; every other value unchanged.
std::string canonicalLinkValue(std::string_view option, const std::string& value);

// "" when `value` (already canonical) is usable for `option`, otherwise a message naming
// the option and what it takes. An empty value is usable: it clears the key.
std::string checkLinkValue(std::string_view option, const std::string& value);

}  // namespace velquin::cli
