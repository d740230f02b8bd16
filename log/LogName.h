#pragma once

#include <string>
#include <string_view>

namespace velquin::logname {

// How the daily log file is named: "POSLog" + yyyyMMdd + ".txt" in the working directory
// unless "LogSetting.ini" names a file and a folder.
inline constexpr const char* kDefaultBase = "POSLog";
inline constexpr const char* kDefaultExt = ".txt";
// A longer full name falls back to the default one.
inline constexpr size_t kMaxLogFileChars = 255;

// The default name of the day's file.
std::string defaultName(const std::string& date);

struct NameParts {
    std::string stem;
    std::string ext;  // from the last "." on, "" when none
};
// A file name split before its extension. Like the usual "file name without extension",
// only the part after the last separator ("/", on Windows also "\") is the name, so a name
// can never leave the log folder.
NameParts splitName(std::string_view name);

// fileName with the date put in front of its extension.
std::string datedName(const std::string& fileName, const std::string& date);

// folder joined with name; an absolute name stays as it is.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace velquin::logname
