#pragma once

#include <string>
#include <string_view>

#include "velquin/CardMask.h"

namespace velquin {

// The masked forms of card data, one "*" per character (of UTF-8 text), shared by the log
// and by every tool that shows replies, so card data looks the same wherever it appears.

// All but the last four characters as "*"; a text of four characters or fewer unchanged.
std::string lastFourShown(std::string_view text);
// Every character as "*".
std::string noneShown(std::string_view text);
// Track data: before the first separator the account number (lastFourShown), the separator
// and everything after it hidden; a track without the separator hidden whole.
std::string trackShown(std::string_view text, char separator);
// The responses' maskCardData is public: velquin/CardMask.h.

}  // namespace velquin
