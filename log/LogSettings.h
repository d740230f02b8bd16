#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velquin {

// What "LogSetting.ini" (section "LOGSETTING") says, with the fallbacks for missing and
// unusable values: on, level 1, 30 days, no name (a name holding one of / : * ? " < > | is
// none), no folder (unchecked here; Log::getLogFilePath checks it).
struct LogSettings {
    bool exists = false;
    bool mode = true;
    int32_t level = 1;
    int32_t days = 30;
    std::string fileName;
    std::string filePath;
};

// Switch, level and days given to one Velquin object in place of its "LogSetting.ini" (the C
// API's velquin_set_log): each one given replaces the file's for that object's writers.
struct LogSwitches {
    std::optional<bool> mode;
    std::optional<int32_t> level;
    std::optional<int32_t> days;
};

// One look at "LogSetting.ini" in the working directory. What a version of the file says
// (the same file with the same size and times) is kept, per thread and for the process, so
// a look costs a stat; a changed, replaced or removed file is read again.
LogSettings lookAtLogSettings();

}  // namespace velquin
