#include "velquin/CommSetting.h"

#include <string>
#include <utility>
#include <vector>

#include "config/NIniFile.h"
#include "core/LinkTable.h"
#include "log/Log.h"
#include "platform/Files.h"

namespace velquin {

std::vector<std::string> CommSetting::linkTypes() {
    std::vector<std::string> names;
    for (const LinkRow& row : linkRows()) names.emplace_back(row.name);
    return names;
}

void CommSetting::saveFile() {
    Log log;
    platform::FileInfo info;
    if (platform::pathInfo(LOGSETTING_FILE, info) == 0) {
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
        {m_Journal, "JOURNAL", "JOURNAL ="},
        {m_JournalDays, "JOURNALDAYS", "JOURNALDAYS ="},
        {m_CancelGrace, "CANCELGRACE", "CANCELGRACE ="},
    };
    // A property never set and empty is skipped, so the file keeps whatever it holds. All
    // keys go into the file in one replacement, so a crash never leaves a mix of old and
    // new link settings; the records and the set marks follow once the file is written.
    std::vector<std::pair<std::string, std::string>> written;
    std::vector<const Entry*> saved;
    for (const Entry& entry : entries) {
        if (entry.property.value.empty() && !entry.property.isSet) continue;
        written.emplace_back(entry.key, entry.property.value);
        saved.push_back(&entry);
    }
    if (written.empty()) return;
    ini.Write(written);
    for (const Entry* entry : saved) {
        log.writeLog(LOG_DEBUG, "CommSetting", __LINE__, "Velquin::CommSetting::saveFile",
                     entry->label + entry->property.value);
        entry->property.isSet = false;
    }
}

}  // namespace velquin
