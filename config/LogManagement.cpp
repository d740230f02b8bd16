#include "velquin/LogManagement.h"

#include "config/NIniFile.h"
#include "config/PathCheck.h"

namespace velquin {

// Each key is written on its own; a file created here therefore lists them in reverse
// order, because a new key goes to the top of its section.
void LogManagement::saveFile() const {
    static constexpr Key kAll[] = {Key::LogSwitchMode, Key::LogLevel, Key::LogDays,
                                   Key::LogFileName, Key::LogFilePath};
    saveFile(kAll);
}

void LogManagement::saveFile(std::span<const Key> keys) const {
    NIniFile ini(LOGSETTING_FILE);
    ini.Section = LOGSETTING_SECTION;
    for (Key key : keys) {
        switch (key) {
            case Key::LogSwitchMode:
                ini.Write("LOGSWITCH", LogSwitchMode ? 1 : 0);
                break;
            case Key::LogLevel:
                ini.Write("LOGLEVEL", LogLevel);
                break;
            case Key::LogDays:
                ini.Write("LOGDAYS", LogDays);
                break;
            case Key::LogFileName:
                ini.Write("LOGFILENAME", LogFileName);
                break;
            case Key::LogFilePath:
                ini.Write("LOGFILEPATH", LogFilePath);
                break;
        }
    }
}

int32_t LogManagement::verifyPath(const std::string& path) {
    return checkFolder(path) == FolderCheck::Usable ? 0 : -1;
}

}  // namespace velquin
