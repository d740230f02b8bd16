#include "core/Log.h"

// Placeholder until the log writer lands.
namespace velquin {
class LogMasker {};
Log::Log() {}
Log::~Log() = default;
void Log::writeLog(int32_t, std::string_view, int32_t, std::string_view, std::string_view) {}
void Log::setLogPath(const std::string& path, const std::string&) { m_logPath = path; }
void Log::setClientID(const std::optional<std::string>& id) { m_clientID = id; }
void Log::setCurrentCom(const std::string&, const std::string& com) { m_com = com; }
std::string Log::getCurrentCom() { return ""; }
bool Log::getLogMode() { return true; }
int32_t Log::getLogLevel() { return 1; }
int32_t Log::getLogDays() { return 30; }
std::string Log::getLogFileName() { return ""; }
std::string Log::getLogFilePath() { return ""; }
void Log::removeLogAsDays(int32_t) {}
std::string Log::elementAt(std::string_view, std::string_view, int32_t, int32_t) { return ""; }
int32_t Log::verifyPath(const std::string&) { return 0; }
}  // namespace velquin
