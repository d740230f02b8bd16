// Prepares the log writer of a transaction. (The links log their bytes through
// LinkContext::logSent and logReceived.)
#include <filesystem>

#include "config/NIniFile.h"
#include "core/Parse.h"
#include "core/VelquinImpl.h"

namespace velquin {

void Velquin::Impl::initLog() {
    if (m_log) m_log->endTransaction();
    m_log = std::make_unique<Log>();
    Log::beginTransaction();
    if (m_logmanage) {
        m_log->setLogPath(m_logmanage->LogFilePath, m_logmanage->LogFileName);
        m_log->setClientID(m_logmanage->ClientID);
    } else if (std::filesystem::exists(LOGSETTING_FILE)) {
        m_log->setLogPath(Log::getLogFilePath(), Log::getLogFileName());
    }
    m_log->removeLogAsDays(Log::getLogDays());

    std::string type(trim(commType));
    if (type == "TCP" || type == "HTTP" || type == "SSL" || type == "HTTPS") {
        m_log->setCurrentCom(type, Ip);
    } else if (type == "UART") {
        m_log->setCurrentCom("UART", std::string(trim(Portnum)));
    }
}

}  // namespace velquin
