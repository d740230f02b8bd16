#include "velquin/LogManagement.h"

#include <string>
#include <utility>
#include <vector>

#include "config/NIniFile.h"
#include "config/PathCheck.h"

namespace velquin {

// The keys are set in this order, all in one replacement of the file; a file created here
// lists them in reverse order, because a new key goes to the top of its section.
void LogManagement::saveFile() const {
    static constexpr Key kAll[] = {Key::LogSwitchMode, Key::LogLevel, Key::LogDays,
                                   Key::LogFileName, Key::LogFilePath};
    saveFile(kAll);
}

void LogManagement::saveFile(std::span<const Key> keys) const {
    NIniFile ini(LOGSETTING_FILE);
    ini.Section = LOGSETTING_SECTION;
    // Every chosen key goes into the file in one replacement.
    std::vector<std::pair<std::string, std::string>> entries;
    for (Key key : keys) {
        switch (key) {
            case Key::LogSwitchMode:
                entries.emplace_back("LOGSWITCH", LogSwitchMode ? "1" : "0");
                break;
            case Key::LogLevel:
                entries.emplace_back("LOGLEVEL", std::to_string(LogLevel));
                break;
            case Key::LogDays:
                entries.emplace_back("LOGDAYS", std::to_string(LogDays));
                break;
            case Key::LogFileName:
                entries.emplace_back("LOGFILENAME", LogFileName);
                break;
            case Key::LogFilePath:
                entries.emplace_back("LOGFILEPATH", LogFilePath);
                break;
        }
    }
    if (!entries.empty()) ini.Write(entries);
}

int32_t LogManagement::verifyPath(const std::string& path) {
    return checkFolder(path) == FolderCheck::Usable ? 0 : -1;
}

}  // namespace velquin
