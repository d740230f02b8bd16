#include "velquin/CommSetting.h"

#include <sys/stat.h>

#include "config/NIniFile.h"
#include "core/Log.h"

namespace velquin {

void CommSetting::saveFile() {
    Log log;
    struct stat st {};
    if (::stat(LOGSETTING_FILE, &st) == 0) {
        log.setLogPath(Log::getLogFilePath(), Log::getLogFileName());
        log.removeLogAsDays(Log::getLogDays());
    }

    NIniFile ini(COMMSETTING_FILE);
    ini.Section = COMMSETTING_SECTION;
    struct Entry {
        Property& property;
        const char* key;
        const char* label;
    };
    const Entry entries[] = {
        {m_CommType, "CommType", "CommType ="},
        {m_TimeOut, "TIMEOUT", "TIMEOUT ="},
        {m_SerialPort, "SERIALPORT", "SERIALPORT ="},
        {m_DestIP, "IP", "IP ="},
        {m_DestPort, "PORT", "PORT ="},
        {m_BaudRate, "BAUDRATE", "BAUDRATE ="},
        {m_CAFile, "CAFILE", "CAFILE ="},
    };
    // A property never set and empty is skipped, so the file keeps whatever it holds.
    for (const Entry& entry : entries) {
        Property& property = entry.property;
        if (property.value.empty() && !property.isSet) continue;
        ini.Write(entry.key, property.value);
        log.writeLog(LOG_DEBUG, "CommSetting", __LINE__, "Velquin::CommSetting::saveFile",
                     entry.label + property.value);
        property.isSet = false;
    }
}

}  // namespace velquin
