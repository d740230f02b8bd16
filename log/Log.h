#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "log/LogDayFile.h"
#include "log/LogFile.h"
#include "log/LogSettings.h"

namespace velquin {

class LogMasker;

// Levels of a record.
inline constexpr int32_t LOG_ERROR = 0;
inline constexpr int32_t LOG_DEBUG = 1;

// The diagnostic log writer. One record per line, appended to a daily file
// ("POSLog" + yyyyMMdd + ".txt" in the working directory unless configured), with card data
// in logged frames masked. Switch, level and retention come from "LogSetting.ini", looked
// at once when the writer is made (a writer serves one transaction). The file is opened at
// the first record (or taken over from the previous writer, see releaseFile) and stays open
// while the writer lives; each record is one append write, in the file when writeLog
// returns; the records of a transaction take no lock. A writer is used by one
// thread at a time; several writers (threads or processes) may share a file: a record is never
// interleaved with another, as the kernel appends each write whole (on a local file system).
// Logging never fails the caller: a file that cannot be written loses the record.
class Log {
  public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Full name of the file records go to.
    std::string logFile;

    // Writes one record of level logType (LOG_ERROR or LOG_DEBUG). file, line and function
    // name the caller ("Velquin", __LINE__, "Velquin::Velquin::ProcessTrans"). Control
    // characters in the texts are written as "[xx]" so a record stays one line. Never
    // throws; waits at most about 10 s for a file locked by another writer and about 1 s
    // for a file that cannot be opened, then drops the record. Of a run of records that are
    // the same in everything but their time, the first kRepeatsWritten are written and the
    // rest counted; the count is written as one record when the run ends.
    void writeLog(int32_t logType, std::string_view file, int32_t line, std::string_view function,
                  std::string_view msg);

    // The writer's open log file (the first part of the day), for the next writer: that one
    // writes on it when its first record goes to the same name and lstat shows the name
    // still is that file with one link and below the size limit; else it is closed and the
    // name opened anew. A writer that wrote nothing hands on the file it was given.
    KeptLogFile releaseFile();
    void reuseFile(KeptLogFile file);

    // A transaction on the calling thread begins or ends. In between, the records of all
    // writers on the thread together may take at most kTransactionLogBudget bytes; the
    // records beyond are counted and endTransaction writes one record with the count (and
    // the count of a run of repeated records of this writer, see writeLog). Records outside
    // a transaction are not bounded.
    static void beginTransaction();
    void endTransaction();

    // How much a day's log may hold (LogDayBounds: by default 10 parts of 30 MiB). At the
    // bound the writer writes the one record that closes the day, unless another writer did,
    // and drops every further record of that day.
    void setDayBounds(const LogDayBounds& bounds) { m_file.setBounds(bounds); }

    // Folder and file name of the log; the date is put in front of the extension.
    // May rewrite "LogSetting.ini" (over-long names) and then throws SettingsError when that
    // file cannot be written.
    void setLogPath(const std::string& path, const std::string& fileName);
    const std::string& getLogPath() const { return m_logPath; }

    void setClientID(const std::optional<std::string>& id);
    // Sets the current thread's link type and this writer's link address shown in every
    // record.
    void setCurrentCom(const std::string& comType, const std::string& com);
    // Link type of the transaction running on the calling thread ("" when none): kept under
    // its documented name; nothing in the library reads it (the management packer is given
    // its piece size).
    static std::string getCurrentCom();

    // The settings as they were when this writer was made: a writer serves one transaction,
    // so a change of "LogSetting.ini" takes effect with the next transaction.
    const LogSettings& settings() const { return m_settings; }
    // Replaces the settings' switch, level and days by those given, before the first record.
    void applySwitches(const LogSwitches& switches);
    // Whether this writer writes records at all (the switch).
    bool enabled() const { return m_settings.mode; }
    // One look at "LogSetting.ini" (kept while the file's identity, size and times stay).
    static LogSettings readSettings();

    // The same, one setting at a time (each one look at the file).
    // Missing, empty or non-integer values give on, 1 and 30; a file name holding one of
    // / : * ? " < > | and a folder that fails the folder check give "".
    static bool getLogMode();
    static int32_t getLogLevel();
    static int32_t getLogDays();
    static std::string getLogFileName();
    static std::string getLogFilePath();

    // Deletes log files of the configured name (from "LogSetting.ini") in this writer's
    // folder whose date is more than days days before today; 0 keeps everything, a negative
    // value removes every dated file. Never throws; safe to call from several threads.
    void removeLogAsDays(int32_t days);
    // removeLogAsDays, at most once a day for this folder, name and days in this process:
    // the other transactions of the day pay nothing for a large folder.
    void sweepOncePerDay(int32_t days);

    // Piece index (from 0) of msg split at tagValue; the last piece (not followed by
    // tagValue) counts only when emptyValue is 1; "" when the piece does not exist.
    static std::string elementAt(std::string_view msg, std::string_view tagValue, int32_t index,
                                 int32_t emptyValue);

    // The folder check: 0 for "" or a usable folder, -1 otherwise.
    static int32_t verifyPath(const std::string& path);

    // The text a logged frame shows: bytes 0x20..0x7F as themselves, any other byte as "["
    // + two lowercase hex digits + "]" (STX is "[02]", FS "[1c]", 0xE9 "[e9]").
    static std::string bracketText(std::string_view bytes);

    // text with every byte below 0x20 written as "[xx]", the same notation as bracketText;
    // other bytes (DEL and UTF-8 sequences included) unchanged, as bracketText keeps DEL.
    static std::string escapeControls(std::string_view text);

    static constexpr int64_t kTransactionLogBudget = 1 << 20;
    static constexpr int64_t kRepeatsWritten = 10;

  private:
    struct Run {
        int32_t level = 0;
        std::string file;
        int32_t line = 0;
        std::string function;
        std::string text;
        int64_t count = 0;
    };
    void write(int32_t logType, std::string_view file, int32_t line, std::string_view function,
               std::string_view text, bool budgeted);
    void format(std::string& record, int32_t logType, std::string_view file, int32_t line,
                std::string_view function, std::string_view text) const;
    void flushRepeats();
    void closeDay();

    LogSettings m_settings;
    LogDayFile m_file;  // where the records go

    Run m_run;  // the last record written and how often it came in a row
    std::string m_logPath;
    std::string m_clientText;  // client id and link address as records show them
    std::string m_comText;
    std::string m_text;    // message of the record being written (then the last record's)
    std::string m_record;  // the line being written
    std::unique_ptr<LogMasker> m_masker;
    std::mutex m_sweepMutex;  // one retention sweep at a time per writer
};

// Writes one error record through a writer of its own, for code that keeps none (the
// packers and unpackers): Log().writeLog(LOG_ERROR, ...).
void writeErrorRecord(std::string_view file, int32_t line, std::string_view function,
                      std::string_view msg);

}  // namespace velquin
