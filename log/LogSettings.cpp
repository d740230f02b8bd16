#include "log/LogSettings.h"

#include <mutex>

#include "config/NIniFile.h"
#include "core/Parse.h"
#include "platform/Files.h"

namespace velquin {

namespace {

// What identifies a version of "LogSetting.ini": the same file with the same size and
// times. A changed, replaced or removed file is read again at the next look.
struct SettingsFileState {
    bool exists = false;
    platform::FileId id;
    int64_t size = 0;
    platform::FileTime modified;
    platform::FileTime changed;
    bool operator==(const SettingsFileState&) const = default;
};

SettingsFileState settingsFileState() {
    platform::FileInfo info;
    if (platform::pathInfo(LOGSETTING_FILE, info) != 0) return {};
    return {true, info.id, info.size, info.modified, info.changed};
}

LogSettings parseSettings(bool exists) {
    LogSettings values;
    values.exists = exists;
    if (!exists) return values;
    NIniFile ini(LOGSETTING_FILE);
    ini.Section = LOGSETTING_SECTION;
    auto number = [&](const char* key, const char* text, int32_t fallback) {
        return parseInt32(ini.Read(key, text)).value_or(fallback);
    };
    values.mode = number("LOGSWITCH", "1", 1) == 1;
    values.level = number("LOGLEVEL", "1", 1);
    values.days = number("LOGDAYS", "30", 30);
    values.fileName = ini.Read("LOGFILENAME", "");
    if (values.fileName.find_first_of("/:*?\"<>|") != std::string::npos) values.fileName.clear();
    values.filePath = ini.Read("LOGFILEPATH", "");
    return values;
}

// The settings of one version of the file.
struct SettingsCache {
    bool valid = false;
    SettingsFileState state;
    LogSettings values;

    const LogSettings* find(const SettingsFileState& now) const {
        return valid && now == state ? &values : nullptr;
    }
    void store(const SettingsFileState& now, const LogSettings& v) {
        state = now;
        values = v;
        valid = true;
    }
};

// One cache per thread, so a look costs a stat and no lock on a thread that ran a
// transaction before; behind it one for the process, so a new thread need not read the
// file either.
thread_local SettingsCache t_settings;
SettingsCache g_settings;
std::mutex g_settingsMutex;

}  // namespace

LogSettings lookAtLogSettings() {
    const SettingsFileState now = settingsFileState();
    if (const LogSettings* mine = t_settings.find(now)) return *mine;
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        if (const LogSettings* shared = g_settings.find(now)) {
            t_settings.store(now, *shared);
            return *shared;
        }
    }
    LogSettings values = parseSettings(now.exists);
    // A file that changed while it was read is not remembered.
    if (settingsFileState() == now) {
        {
            std::lock_guard<std::mutex> lock(g_settingsMutex);
            g_settings.store(now, values);
        }
        t_settings.store(now, values);
    }
    return values;
}

}  // namespace velquin
