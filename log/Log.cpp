#include "log/Log.h"

#include <mutex>
#include <utility>

#include "config/NIniFile.h"
#include "config/PathCheck.h"
#include "core/CardMask.h"
#include "core/Text.h"
#include "log/LogBudget.h"
#include "log/LogMask.h"
#include "log/LogName.h"
#include "log/LogRetention.h"
#include "log/LogText.h"

namespace velquin {
namespace {

constexpr const char* kBudgetFunction = "Velquin::Log::writeLog";

// The link type of the transaction running on this thread (getCurrentCom). Each transaction
// runs on its caller's thread, so two Velquin objects on two threads never see each other's
// value.
thread_local std::string t_currentCommType;

}  // namespace

Log::Log()
    : logFile(logname::defaultName(logtext::dateStamp())),
      m_settings(readSettings()),
      m_masker(std::make_unique<LogMasker>()) {}

void Log::applySwitches(const LogSwitches& switches) {
    m_settings.mode = switches.mode.value_or(m_settings.mode);
    m_settings.level = switches.level.value_or(m_settings.level);
    m_settings.days = switches.days.value_or(m_settings.days);
}

Log::~Log() {
    try {
        flushRepeats();
    } catch (...) {
        // A lost count is no reason to fail; the records themselves are written.
    }
}

KeptLogFile Log::releaseFile() {
    return m_file.release(logFile);
}

void Log::reuseFile(KeptLogFile file) {
    m_file.reuse(std::move(file));
}

void Log::writeLog(int32_t logType, std::string_view file, int32_t line, std::string_view function,
                   std::string_view msg) {
    try {
        if (!m_settings.mode || logType > m_settings.level) return;

        // Escaped first, so the masker sees exactly the text that reaches the file (and
        // sees every frame, also one that is not written, to follow a reply's frames). The
        // text is built in a buffer that alternates with the last record's, so a record
        // costs no allocation once the buffers have grown.
        m_text.clear();
        logtext::appendEscaped(m_text, msg);
        m_masker->maskInPlace(m_text);
        if (m_run.count > 0 && m_run.level == logType && m_run.line == line && m_run.file == file &&
            m_run.function == function && m_run.text == m_text) {
            if (++m_run.count > kRepeatsWritten) return;  // counted, written once the run ends
        } else {
            flushRepeats();
            m_run.level = logType;
            m_run.file.assign(file);
            m_run.line = line;
            m_run.function.assign(function);
            m_run.text.swap(m_text);
            m_run.count = 1;
        }
        write(logType, file, line, function, m_run.text, true);
    } catch (...) {
        // A record that cannot even be built (out of memory) is lost, never the caller's
        // transaction.
    }
}

void Log::format(std::string& record, int32_t logType, std::string_view file, int32_t line,
                 std::string_view function, std::string_view text) const {
    logtext::formatRecord(record, logType == LOG_ERROR,
                          {.client = m_clientText,
                           .file = file,
                           .line = line,
                           .function = function,
                           .com = m_comText},
                          text);
}

void Log::write(int32_t logType, std::string_view file, int32_t line, std::string_view function,
                std::string_view text, bool budgeted) {
    std::string& record = m_record;
    format(record, logType, file, line, function, text);

    if (budgeted) {
        const logbudget::Take take = logbudget::take(record.size());
        if (take == logbudget::Take::FirstDropped) {
            write(LOG_ERROR, "Velquin", __LINE__, kBudgetFunction,
                  "The log budget of this transaction (" + std::to_string(kTransactionLogBudget) +
                      " bytes) is used up: its further records are counted, not written",
                  false);
        }
        if (take != logbudget::Take::Written) return;
    }
    if (m_file.append(logFile, record) == LogDayFile::Appended::DayFull) closeDay();
}

// Every part of the day is full: one record says so (written by whichever writer gets there
// first) and this writer adds nothing more to the day.
void Log::closeDay() {
    const LogDayBounds& day = m_file.bounds();
    std::string record;
    format(record, LOG_ERROR, "Velquin", __LINE__, kBudgetFunction,
           "This day's log is full (" + std::to_string(day.parts) + " parts of " +
               std::to_string(day.partBytes) +
               " bytes): the records of the rest of the day are not written");
    writeDayClosedRecord(logFile, day, record);
}

void Log::flushRepeats() {
    const int64_t more = m_run.count - kRepeatsWritten;
    m_run.count = 0;  // the run's texts stay as buffers for the next records
    if (more > 0) {
        write(m_run.level, m_run.file, m_run.line, m_run.function,
              "The previous record came " + std::to_string(more) + " more times", true);
    }
}

void Log::beginTransaction() {
    logbudget::begin(kTransactionLogBudget);
}

void Log::endTransaction() {
    try {
        flushRepeats();
        const logbudget::Dropped dropped = logbudget::dropped();
        if (dropped.records > 0) {
            write(LOG_ERROR, "Velquin", __LINE__, kBudgetFunction,
                  std::to_string(dropped.records) + " records (" + std::to_string(dropped.bytes) +
                      " bytes) of this transaction were not written: its log budget was used up",
                  false);
        }
    } catch (...) {
        // The summary is lost, never the caller's transaction.
    }
    logbudget::end();
}

void Log::setLogPath(const std::string& path, const std::string& fileName) {
    const std::string date = logtext::dateStamp();
    m_logPath = path;
    if (!path.empty()) {
        logFile = logname::joinPath(
            path, fileName.empty() ? logFile : logname::datedName(fileName, date));
    } else if (!fileName.empty()) {
        logFile = logname::datedName(fileName, date);
    }
    if (text::charCount(logFile) > logname::kMaxLogFileChars) {
        logFile = logname::defaultName(date);
        m_logPath.clear();
        // Clear the settings that built the over-long name, so later writers do not repeat
        // it, both in one replacement of the file. A failed write reaches the caller.
        NIniFile ini(LOGSETTING_FILE);
        ini.Section = LOGSETTING_SECTION;
        ini.Write({{"LOGFILENAME", ""}, {"LOGFILEPATH", ""}});
    }
}

void Log::setClientID(const std::optional<std::string>& id) {
    m_clientText.clear();
    if (id) logtext::appendEscaped(m_clientText, *id);
}

void Log::setCurrentCom(const std::string& comType, const std::string& com) {
    t_currentCommType = comType;
    m_comText.clear();
    logtext::appendEscaped(m_comText, com);
}

std::string Log::getCurrentCom() {
    return t_currentCommType;
}

LogSettings Log::readSettings() {
    return lookAtLogSettings();
}

bool Log::getLogMode() {
    return readSettings().mode;
}

int32_t Log::getLogLevel() {
    return readSettings().level;
}

int32_t Log::getLogDays() {
    return readSettings().days;
}

std::string Log::getLogFileName() {
    return readSettings().fileName;
}

std::string Log::getLogFilePath() {
    std::string path = readSettings().filePath;
    return verifyPath(path) == 0 ? path : "";
}

void Log::sweepOncePerDay(int32_t days) {
    try {
        if (days == 0) return;
        if (!firstSweepToday(m_logPath, m_settings.fileName, days)) return;
        removeLogAsDays(days);
    } catch (...) {
        // The sweep never fails a transaction.
    }
}

void Log::removeLogAsDays(int32_t days) {
    try {
        std::lock_guard<std::mutex> lock(m_sweepMutex);
        if (days == 0) return;
        removeOldLogs(m_logPath, readSettings().fileName, days);
    } catch (...) {
        // The sweep never fails a transaction; what it could not do waits for the next one.
    }
}

std::string Log::elementAt(std::string_view msg, std::string_view tagValue, int32_t index,
                           int32_t emptyValue) {
    if (index < 0) return "";
    if (tagValue.empty()) return index == 0 && emptyValue == 1 ? std::string(msg) : "";
    size_t start = 0;
    for (int32_t i = 0;; ++i) {
        size_t pos = msg.find(tagValue, start);
        if (pos == std::string_view::npos) {
            return i == index && emptyValue == 1 ? std::string(msg.substr(start)) : "";
        }
        if (i == index) return std::string(msg.substr(start, pos - start));
        start = pos + tagValue.size();
    }
}

int32_t Log::verifyPath(const std::string& path) {
    return checkFolder(path) == FolderCheck::Usable ? 0 : -1;
}

std::string Log::bracketText(std::string_view bytes) {
    return logtext::bracketText(bytes);
}

std::string Log::escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    logtext::appendEscaped(out, text);
    return out;
}

void writeErrorRecord(std::string_view file, int32_t line, std::string_view function,
                      std::string_view msg) {
    // Their records quote what the terminal sent (a key, an amount): the fail-closed rule.
    Log log;
    log.writeLog(LOG_ERROR, file, line, function, maskCardNumbers(msg));
}

}  // namespace velquin
