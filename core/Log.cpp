#include "core/Log.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "config/NIniFile.h"
#include "config/PathCheck.h"
#include "core/CardMask.h"
#include "core/Clock.h"
#include "core/LogFile.h"
#include "core/LogMask.h"
#include "core/Parse.h"
#include "core/Text.h"
#include "core/WriteAll.h"

namespace velquin {
namespace {

// Log files that recently could not be opened for a whole retry period. The next records
// for such a file try once without waiting, so a misconfigured log folder costs one bounded
// wait per minute and process, not one per record (a transaction writes dozens).
// While no file is on the list (the usual case) a record takes no lock for it.
class UnopenableFiles {
  public:
    bool recent(const std::string& path) {
        if (m_count.load(std::memory_order_acquire) == 0) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_since.find(path);
        return it != m_since.end() && Clock::nowMs() - it->second < kForgetMs;
    }
    void update(const std::string& path, LogAppendResult result) {
        if (result == LogAppendResult::Written && m_count.load(std::memory_order_acquire) == 0)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (result == LogAppendResult::GaveUpUnopenable) {
            if (m_since.size() > 64) m_since.clear();
            m_since.try_emplace(path, Clock::nowMs());
        } else if (result == LogAppendResult::Written) {
            m_since.erase(path);
        }
        m_count.store(m_since.size(), std::memory_order_release);
    }

  private:
    static constexpr int64_t kForgetMs = 60000;
    std::mutex m_mutex;
    std::map<std::string, int64_t> m_since;
    std::atomic<size_t> m_count{0};  // entries of m_since
};

UnopenableFiles g_unopenable;

// Threads of this process that write to the same file queue here instead of meeting on
// the file lock, which only retries after a pause; the file lock still orders the records
// of other processes. Striped by path, so writers of different files do not wait for each
// other.
std::mutex& appendMutexFor(const std::string& path) {
    static std::mutex stripes[16];
    return stripes[std::hash<std::string>{}(path) % std::size(stripes)];
}

LogAppendResult appendRecord(const std::string& path, std::string_view record, int* part,
                             const LogDayBounds& day) {
    LogAppendLimits limits;
    limits.day = day;
    if (g_unopenable.recent(path)) limits.unopenableGiveUpMs = 0;
    LogAppendResult result;
    {
        std::lock_guard<std::mutex> lock(appendMutexFor(path));
        result = appendLogRecord(path, record, limits, part);
    }
    g_unopenable.update(path, result);
    return result;
}

// What the transaction running on this thread may still add to the log. Every writer on
// the thread draws on it (the transaction's own and the short-lived writers of the packers
// and unpackers), so a terminal cannot flood the log through any of them.
struct TransactionBudget {
    bool active = false;
    int64_t left = 0;
    int64_t droppedRecords = 0;
    int64_t droppedBytes = 0;
};
thread_local TransactionBudget t_budget;

constexpr const char* kBudgetFunction = "Velquin::Log::writeLog";

// The link type of the transaction running on this thread (getCurrentCom). Each transaction
// runs on its caller's thread, so two Velquin objects on two threads never see each other's
// value.
thread_local std::string t_currentCommType;

constexpr const char* kDefaultBase = "POSLog";
constexpr const char* kDefaultExt = ".txt";
constexpr size_t kMaxLogFileChars = 255;

std::tm localNow(std::chrono::system_clock::time_point now) {
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// The local time of one second, formatted once per second and thread: localtime_r takes a
// process-wide lock (the time zone's), which a record or a transaction must not take.
struct LocalSecond {
    std::time_t second = -1;
    char stamp[80] = {};  // "yyyy-MM-dd HH:mm:ss:"
    char date[40] = {};   // "yyyyMMdd"
    std::chrono::year_month_day day;
};

const LocalSecond& localSecond(std::chrono::system_clock::time_point now) {
    thread_local LocalSecond cached;
    const std::time_t second =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    if (second != cached.second) {
        std::tm local = localNow(std::chrono::system_clock::from_time_t(second));
        const int year = local.tm_year + 1900, month = local.tm_mon + 1;
        std::snprintf(cached.stamp, sizeof cached.stamp, "%04d-%02d-%02d %02d:%02d:%02d:", year,
                      month, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        std::snprintf(cached.date, sizeof cached.date, "%04d%02d%02d", year, month, local.tm_mday);
        cached.day = std::chrono::year_month_day{
            std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
            std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
        cached.second = second;
    }
    return cached;
}

// Today's date as yyyyMMdd.
std::string dateStamp() {
    return localSecond(std::chrono::system_clock::now()).date;
}

std::chrono::year_month_day today() {
    return localSecond(std::chrono::system_clock::now()).day;
}

// Appends "yyyy-MM-dd HH:mm:ss:fff" in local time.
void appendTimeStamp(std::string& out) {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        now - std::chrono::floor<std::chrono::seconds>(now))
                        .count();
    out += localSecond(now).stamp;
    const int m = static_cast<int>(ms);
    out += static_cast<char>('0' + m / 100);
    out += static_cast<char>('0' + m / 10 % 10);
    out += static_cast<char>('0' + m % 10);
}

// The calling thread's kernel id in decimal, taken once per thread.
const std::string& threadIdText() {
    thread_local const std::string id = std::to_string(static_cast<long>(::gettid()));
    return id;
}

// Retention sweeps done by this process: folder, name pattern, days and date. A transaction
// sweeps only when its combination is not here yet, so a folder is swept once a day. Each
// thread remembers the last combination it saw, so the transactions of a day on a thread
// do not take the process-wide lock.
class SweepsDone {
  public:
    // True the first time for key in this process; false after that.
    bool first(const std::string& key) {
        thread_local std::string lastSeen;
        if (key == lastSeen) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done.size() > 256) m_done.clear();
        const bool isFirst = m_done.insert(key).second;
        lastSeen = key;
        return isFirst;
    }

  private:
    std::mutex m_mutex;
    std::set<std::string> m_done;
};

SweepsDone g_sweeps;

// What identifies a version of "LogSetting.ini": the same file with the same size and
// times. A changed, replaced or removed file is read again at the next look.
struct SettingsFileState {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const SettingsFileState&) const = default;
};

SettingsFileState settingsFileState() {
    struct stat st {};
    if (::stat(LOGSETTING_FILE, &st) != 0) return {};
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_size,
            int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
            int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
}

LogSettings parseSettings(bool exists) {
    LogSettings values;
    values.exists = exists;
    if (!exists) return values;
    NIniFile ini(LOGSETTING_FILE);
    ini.Section = LOGSETTING_SECTION;
    auto number = [&](const char* key, const char* text, int32_t fallback) {
        return parseInt32(ini.Read(key, text)).value_or(fallback);
    };
    values.mode = number("LOGSWITCH", "1", 1) == 1;
    values.level = number("LOGLEVEL", "1", 1);
    values.days = number("LOGDAYS", "30", 30);
    values.fileName = ini.Read("LOGFILENAME", "");
    if (values.fileName.find_first_of("/:*?\"<>|") != std::string::npos) values.fileName.clear();
    values.filePath = ini.Read("LOGFILEPATH", "");
    return values;
}

// The settings of one version of the file.
struct SettingsCache {
    bool valid = false;
    SettingsFileState state;
    LogSettings values;

    const LogSettings* find(const SettingsFileState& now) const {
        return valid && now == state ? &values : nullptr;
    }
    void store(const SettingsFileState& now, const LogSettings& v) {
        state = now;
        values = v;
        valid = true;
    }
};

// One cache per thread, so a look costs a stat and no lock on a thread that ran a
// transaction before; behind it one for the process, so a new thread need not read the
// file either.
thread_local SettingsCache t_settings;
SettingsCache g_settings;
std::mutex g_settingsMutex;

LogSettings lookAtSettings() {
    const SettingsFileState now = settingsFileState();
    if (const LogSettings* mine = t_settings.find(now)) return *mine;
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        if (const LogSettings* shared = g_settings.find(now)) {
            t_settings.store(now, *shared);
            return *shared;
        }
    }
    LogSettings values = parseSettings(now.exists);
    // A file that changed while it was read is not remembered.
    if (settingsFileState() == now) {
        {
            std::lock_guard<std::mutex> lock(g_settingsMutex);
            g_settings.store(now, values);
        }
        t_settings.store(now, values);
    }
    return values;
}

struct NameParts {
    std::string stem;
    std::string ext;  // from the last "." on, "" when none
};

// A file name split before its extension. Like the usual "file name without extension",
// only the part after the last "/" is the name, so a name can never leave the log folder.
NameParts splitName(std::string_view name) {
    size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {std::string(name), ""};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string datedName(const std::string& fileName, const std::string& date) {
    NameParts parts = splitName(fileName);
    return parts.stem + date + parts.ext;
}

// folder joined with name; an absolute name stays as it is.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

void appendBracket(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '[';
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
    out += ']';
}

// Where the first byte at or after `from` lies for which `stop` holds (text.size() when
// none), looking at eight bytes at a time: wordHasStop tells whether a word may hold one.
template <class WordTest, class ByteTest>
size_t findByte(std::string_view text, size_t from, WordTest wordHasStop, ByteTest stop) {
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (wordHasStop(word)) break;
    }
    for (; i < text.size(); ++i) {
        if (stop(static_cast<unsigned char>(text[i]))) return i;
    }
    return text.size();
}

constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Whether a byte of word is below 0x20 (exact for any word).
bool hasControl(uint64_t word) {
    return ((word - kEveryByte * 0x20) & ~word & kHighBits) != 0;
}

size_t nextControl(std::string_view text, size_t from) {
    return findByte(text, from, hasControl, [](unsigned char b) { return b < 0x20; });
}

// The next byte that bracketText writes as "[xx]": below 0x20 or above 0x7F.
size_t nextUnprintable(std::string_view text, size_t from) {
    return findByte(
        text, from, [](uint64_t word) { return hasControl(word) || (word & kHighBits) != 0; },
        [](unsigned char b) { return b < 0x20 || b > 0x7F; });
}

// Appends text with its control bytes as "[xx]": runs of printable text are copied whole.
void appendEscaped(std::string& out, std::string_view text) {
    size_t start = 0;
    for (size_t i = nextControl(text, 0); i < text.size(); i = nextControl(text, i + 1)) {
        out.append(text, start, i - start);
        appendBracket(out, static_cast<unsigned char>(text[i]));
        start = i + 1;
    }
    out.append(text, start, text.size() - start);
}

}  // namespace

Log::Log()
    : logFile(std::string(kDefaultBase) + dateStamp() + kDefaultExt),
      m_settings(readSettings()),
      m_masker(std::make_unique<LogMasker>()) {}

Log::~Log() {
    try {
        flushRepeats();
    } catch (...) {
        // A lost count is no reason to fail; the records themselves are written.
    }
    if (m_fd >= 0) ::close(m_fd);
    if (m_kept.fd >= 0) ::close(m_kept.fd);
}

KeptLogFile Log::releaseFile() {
    if (m_fd >= 0 && m_part == 0 && m_partOf == logFile) {
        KeptLogFile file{m_fd, logFile, m_dev, m_ino};
        m_fd = -1;
        return file;
    }
    return std::exchange(m_kept, KeptLogFile{});
}

void Log::reuseFile(KeptLogFile file) {
    if (m_kept.fd >= 0) ::close(m_kept.fd);
    m_kept = std::move(file);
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
        appendEscaped(m_text, msg);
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
    const bool error = logType == LOG_ERROR;
    record.clear();
    record.reserve(text.size() + 160);
    record += '{';
    record += m_clientText;
    record += "}[";
    appendTimeStamp(record);
    record += ']';
    record += error ? "ERROR:" : "DEBUG:";
    record += '[';
    appendEscaped(record, file);
    record += '-';
    char number[16];
    record.append(number, std::to_chars(number, number + sizeof number, line).ptr);
    record += " ] ";
    appendEscaped(record, function);
    record += " [ ";
    record += threadIdText();
    record += error ? " ]" : " ] ";
    record += " {";
    record += m_comText;
    record += "} : ";
    record += text;
    record += "\r\n";
}

void Log::write(int32_t logType, std::string_view file, int32_t line, std::string_view function,
                std::string_view text, bool budgeted) {
    std::string& record = m_record;
    format(record, logType, file, line, function, text);

    if (budgeted && t_budget.active) {
        if (t_budget.left >= static_cast<int64_t>(record.size())) {
            t_budget.left -= static_cast<int64_t>(record.size());
        } else {
            const bool first = t_budget.droppedRecords == 0;
            ++t_budget.droppedRecords;
            t_budget.droppedBytes += static_cast<int64_t>(record.size());
            if (first) {
                write(LOG_ERROR, "Velquin", __LINE__, kBudgetFunction,
                      "The log budget of this transaction (" +
                          std::to_string(kTransactionLogBudget) +
                          " bytes) is used up: its further records are counted, not written",
                      false);
            }
            return;
        }
    }
    if (m_partOf != logFile) {
        closeFile();
        m_partOf = logFile;
        m_part = 0;
        m_dayClosed = false;
    }
    if (m_dayClosed) return;
    bool dayFull = false;
    if (!appendToOpenFile(record, dayFull) && !dayFull)
        dayFull = appendRecord(logFile, record, &m_part, m_day) == LogAppendResult::DayFull;
    if (dayFull) closeDay();
}

// Every part of the day is full: one record says so (written by whichever writer gets there
// first) and this writer adds nothing more to the day.
void Log::closeDay() {
    m_dayClosed = true;
    closeFile();
    std::string record;
    format(record, LOG_ERROR, "Velquin", __LINE__, kBudgetFunction,
           "This day's log is full (" + std::to_string(m_day.parts) + " parts of " +
               std::to_string(m_day.partBytes) +
               " bytes): the records of the rest of the day are not written");
    writeDayClosedRecord(logFile, m_day, record);
}

// The file stays open for the writer's life (one transaction): a record costs one write,
// which O_APPEND puts whole at the end of the file, also between the records of other
// writers and processes. Its length is looked at again only once this writer's count says
// it may be full; then the day goes on in its next part.
bool Log::appendToOpenFile(std::string_view record, bool& dayFull) {
    if (m_fd < 0 && !openFile(dayFull)) return false;
    if (m_size > m_day.partBytes) {
        struct stat st {};
        if (::fstat(m_fd, &st) == 0) m_size = st.st_size;
        if (m_size > m_day.partBytes) {
            closeFile();
            ++m_part;
            if (!openFile(dayFull)) return false;
        }
    }
    if (writeAll(m_fd, record)) m_size += static_cast<int64_t>(record.size());
    return true;
}

// Opens the first part of the day from m_part on that is not full; false with dayFull set
// when every part is.
bool Log::openFile(bool& dayFull) {
    if (m_kept.fd >= 0) {
        KeptLogFile kept = std::exchange(m_kept, KeptLogFile{});
        if (m_part == 0 && kept.path == logFile) {
            const std::optional<int64_t> size = sameLogFileSize(logFile, {kept.dev, kept.ino});
            if (size && *size <= m_day.partBytes) {
                m_fd = kept.fd;
                m_size = *size;
                m_dev = kept.dev;
                m_ino = kept.ino;
                return true;
            }
        }
        ::close(kept.fd);
    }
    for (;;) {
        if (m_part >= m_day.parts) {
            dayFull = true;
            return false;
        }
        int64_t size = 0;
        LogFileIdentity identity;
        int fd = openLogFile(logFilePart(logFile, m_part), &size, &identity);
        if (fd < 0) return false;
        if (size > m_day.partBytes) {
            ::close(fd);
            ++m_part;
            continue;
        }
        m_fd = fd;
        m_size = size;
        m_dev = identity.dev;
        m_ino = identity.ino;
        return true;
    }
}

void Log::closeFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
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
    t_budget = {true, kTransactionLogBudget, 0, 0};
}

void Log::endTransaction() {
    try {
        flushRepeats();
        if (t_budget.active && t_budget.droppedRecords > 0) {
            write(LOG_ERROR, "Velquin", __LINE__, kBudgetFunction,
                  std::to_string(t_budget.droppedRecords) + " records (" +
                      std::to_string(t_budget.droppedBytes) +
                      " bytes) of this transaction were not written: its log budget was used up",
                  false);
        }
    } catch (...) {
        // The summary is lost, never the caller's transaction.
    }
    t_budget = {};
}

void Log::setLogPath(const std::string& path, const std::string& fileName) {
    const std::string date = dateStamp();
    m_logPath = path;
    if (!path.empty()) {
        logFile = joinPath(path, fileName.empty() ? logFile : datedName(fileName, date));
    } else if (!fileName.empty()) {
        logFile = datedName(fileName, date);
    }
    if (text::charCount(logFile) > kMaxLogFileChars) {
        logFile = std::string(kDefaultBase) + date + kDefaultExt;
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
    if (id) appendEscaped(m_clientText, *id);
}

void Log::setCurrentCom(const std::string& comType, const std::string& com) {
    t_currentCommType = comType;
    m_comText.clear();
    appendEscaped(m_comText, com);
}

std::string Log::getCurrentCom() {
    return t_currentCommType;
}

LogSettings Log::readSettings() {
    return lookAtSettings();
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
        // The folder as an absolute name: a relative one depends on the working directory.
        std::string key;
        if (m_logPath.empty() || m_logPath.front() != '/') {
            char cwd[4096];
            if (::getcwd(cwd, sizeof cwd) != nullptr) key = cwd;
            key += '/';
        }
        key += m_logPath;
        key += '\n' + m_settings.fileName + '\n' + std::to_string(days) + '\n' + dateStamp();
        if (!g_sweeps.first(key)) return;
        removeLogAsDays(days);
    } catch (...) {
        // The sweep never fails a transaction.
    }
}

void Log::removeLogAsDays(int32_t days) {
    try {
        std::lock_guard<std::mutex> lock(m_sweepMutex);
        if (days == 0) return;

        NameParts pattern{kDefaultBase, kDefaultExt};
        std::string name = readSettings().fileName;
        if (!name.empty()) pattern = splitName(name);

        std::filesystem::path folder = ".";
        if (!m_logPath.empty()) {
            std::error_code ec;
            if (!std::filesystem::is_directory(m_logPath, ec)) return;
            folder = m_logPath;
        }
        removeDatedLogFiles(folder, pattern.stem, pattern.ext, days, today());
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
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    // Printable runs (a large reply is mostly one) are appended whole.
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t run = nextUnprintable(bytes, i);
        out.append(bytes.data() + i, run - i);
        if (run == bytes.size()) break;
        appendBracket(out, static_cast<unsigned char>(bytes[run]));
        i = run + 1;
    }
    return out;
}

std::string Log::escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

void writeErrorRecord(std::string_view file, int32_t line, std::string_view function,
                      std::string_view msg) {
    // Their records quote what the terminal sent (a key, an amount): the fail-closed rule.
    Log log;
    log.writeLog(LOG_ERROR, file, line, function, maskCardNumbers(msg));
}

}  // namespace velquin
