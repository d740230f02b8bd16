#pragma once

#include <string>
#include <string_view>

#include "velquin/CommSetting.h"
#include "velquin/LogManagement.h"

namespace velquin::capi {

// Sets the link setting `key` (a key of "commsetting.ini") of `setting` to `value`. Returns
// "" or why it was refused; *unknownKey says whether the key itself was the problem.
std::string setCommKey(CommSetting& setting, std::string_view key, const std::string& value,
                       bool* unknownKey);

// The log settings as "LogSetting.ini" gives them (the log reader's defaults without it).
LogManagement readLogSettings();

// Checks `value` for the log setting `key` (a key of "LogSetting.ini") and applies it to
// `log`; *which names the setting for LogManagement::saveFile. Returns "" or why it was
// refused.
std::string setLogKey(LogManagement& log, std::string_view key, const std::string& value,
                      LogManagement::Key* which, bool* unknownKey);

}  // namespace velquin::capi
