// Prepares the log writer of a transaction. (The links log their bytes through
// LinkContext::logSent and logReceived.)
#include <string>
#include <utility>

#include "config/NIniFile.h"
#include "core/LinkTable.h"
#include "core/Parse.h"
#include "core/VelquinImpl.h"
#include "velquin/SettingsError.h"

namespace velquin {

void Velquin::Impl::initLog() {
    KeptLogFile kept;
    if (m_log) {
        m_log->endTransaction();
        kept = m_log->releaseFile();
    }
    m_log = std::make_unique<Log>();
    m_log->reuseFile(std::move(kept));
    m_log->applySwitches(m_logSwitches);
    Log::beginTransaction();
    // An over-long log name makes setLogPath fall back to the default name and clear the
    // name in "LogSetting.ini". When that file cannot be rewritten the fallback still holds;
    // the failure is a record, never an exception out of ProcessTrans.
    std::string unsaved;
    try {
        if (m_logmanage) {
            m_log->setClientID(m_logmanage->ClientID);
            m_log->setLogPath(m_logmanage->LogFilePath, m_logmanage->LogFileName);
        } else if (m_log->settings().exists) {
            const std::string& folder = m_log->settings().filePath;
            m_log->setLogPath(Log::verifyPath(folder) == 0 ? folder : "",
                              m_log->settings().fileName);
        }
    } catch (const SettingsError& e) {
        unsaved = e.what();
    }
    if (!unsaved.empty())
        logError(__LINE__, "Velquin::Velquin::initLog",
                 "LogSetting.ini cannot be rewritten, the log keeps its default name: " + unsaved);
    m_log->sweepOncePerDay(m_log->settings().days);

    if (m_linkRow) {
        const bool serial = m_linkRow->address == LinkRow::Address::SerialPort;
        m_log->setCurrentCom(std::string(m_linkRow->name),
                             serial ? std::string(trim(Portnum)) : Ip);
    }
}

void setLogSwitches(Velquin& pos, const LogSwitches& switches) {
    VelquinAccess::Impl& d = VelquinAccess::impl(pos);
    d.m_gate.change([&d, switches] { d.m_logSwitches = switches; });
}

}  // namespace velquin
