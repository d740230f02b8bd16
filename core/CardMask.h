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
// The fail-closed rule: every run of 13 to 19 digits in text (a run: digits between
// non-digits) that passes the Luhn check, as card numbers do, keeps its last four digits.
// The last line of defence for reply data no rule names (free text, unknown ExtData
// elements and additional keys); the fields it leaves alone are in core/SafeFields.h.
std::string maskCardNumbers(std::string_view text);
// Whether digits (decimal digits only) pass the Luhn check.
bool passesLuhn(std::string_view digits);
// The fail-closed rule on the text of an ExtData fragment: element text is masked unless
// its innermost element is on the allow-list; markup stays as it is.
std::string maskCardNumbersInExtData(std::string_view fragment);

// The responses' maskCardData is public: velquin/CardMask.h.

}  // namespace velquin
