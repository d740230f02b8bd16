#include "velquin/LogManagement.h"

#include "config/NIniFile.h"
#include "config/PathCheck.h"

namespace velquin {

// Each key is written on its own; a file created here therefore lists them in reverse
// order, because a new key goes to the top of its section.
void LogManagement::saveFile() const {
    NIniFile ini(LOGSETTING_FILE);
    ini.Section = LOGSETTING_SECTION;
    ini.Write("LOGSWITCH", LogSwitchMode ? 1 : 0);
    ini.Write("LOGLEVEL", LogLevel);
    ini.Write("LOGDAYS", LogDays);
    ini.Write("LOGFILENAME", LogFileName);
    ini.Write("LOGFILEPATH", LogFilePath);
}

int32_t LogManagement::verifyPath(const std::string& path) {
    return checkFolder(path) == FolderCheck::Usable ? 0 : -1;
}

}  // namespace velquin
