#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "velquin/export.h"

namespace velquin {

// Log settings. A Velquin object given one of these uses LogFilePath, LogFileName and
// ClientID directly; the switch, level and retention days take effect through
// "LogSetting.ini", which saveFile() writes. Plain data, not thread-safe.
struct VELQUIN_EXPORT LogManagement {
    bool LogSwitchMode = true;
    int32_t LogLevel = 1;  // 0: errors only, 1: errors and debug records
    int32_t LogDays = 30;  // log files older than this many days are removed; 0 keeps all
    std::string LogFileName;
    std::string LogFilePath = "POSLog.txt";
    std::optional<std::string> ClientID;  // shown in every record; not stored in the file

    // Writes all five settings into "LogSetting.ini" (section "LOGSETTING") in the
    // working directory. Throws SettingsError when the file cannot be rewritten.
    void saveFile() const;

    // The five settings of "LogSetting.ini" (keys LOGSWITCH, LOGLEVEL, LOGDAYS, LOGFILENAME,
    // LOGFILEPATH).
    enum class Key { LogSwitchMode, LogLevel, LogDays, LogFileName, LogFilePath };
    // Writes only the settings named in `keys`, in that order, and keeps every other key of
    // the file as it is (a key the file lacks stays absent, so the log reader's own default
    // applies). Throws SettingsError when the file cannot be rewritten.
    void saveFile(std::span<const Key> keys) const;

    // 0 when path is empty or names an existing, writable folder; -1 otherwise.
    static int32_t verifyPath(const std::string& path);
};

}  // namespace velquin
