#include "log/LogDayFile.h"

#include <atomic>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "core/Clock.h"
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

}  // namespace

LogDayFile::~LogDayFile() {
    if (m_fd >= 0) platform::closeFile(m_fd);
    if (m_kept.fd >= 0) platform::closeFile(m_kept.fd);
}

KeptLogFile LogDayFile::release(const std::string& path) {
    if (m_fd >= 0 && m_part == 0 && m_partOf == path) {
        KeptLogFile file{m_fd, path, m_identity};
        m_fd = -1;
        return file;
    }
    return std::exchange(m_kept, KeptLogFile{});
}

void LogDayFile::reuse(KeptLogFile file) {
    if (m_kept.fd >= 0) platform::closeFile(m_kept.fd);
    m_kept = std::move(file);
}

LogDayFile::Appended LogDayFile::append(const std::string& path, std::string_view record) {
    if (m_partOf != path) {
        closeFile();
        m_partOf = path;
        m_part = 0;
        m_dayClosed = false;
    }
    if (m_dayClosed) return Appended::DayClosed;
    bool dayFull = false;
    if (!appendToOpenFile(record, dayFull) && !dayFull)
        dayFull = appendRecord(path, record, &m_part, m_day) == LogAppendResult::DayFull;
    if (!dayFull) return Appended::Done;
    m_dayClosed = true;
    closeFile();
    return Appended::DayFull;
}

// The open file's length is looked at again only once this writer's count says it may be
// full; then the day goes on in its next part.
bool LogDayFile::appendToOpenFile(std::string_view record, bool& dayFull) {
    if (m_fd < 0 && !openFile(m_partOf, dayFull)) return false;
    if (m_size > m_day.partBytes) {
        platform::FileInfo info;
        if (platform::fileInfo(m_fd, info) == 0) m_size = info.size;
        if (m_size > m_day.partBytes) {
            closeFile();
            ++m_part;
            if (!openFile(m_partOf, dayFull)) return false;
        }
    }
    if (writeAll(m_fd, record)) m_size += static_cast<int64_t>(record.size());
    return true;
}

// Opens the first part of the day from m_part on that is not full; false with dayFull set
// when every part is.
bool LogDayFile::openFile(const std::string& path, bool& dayFull) {
    if (m_kept.fd >= 0) {
        KeptLogFile kept = std::exchange(m_kept, KeptLogFile{});
        if (m_part == 0 && kept.path == path) {
            const std::optional<int64_t> size = sameLogFileSize(path, kept.identity);
            if (size && *size <= m_day.partBytes) {
                m_fd = kept.fd;
                m_size = *size;
                m_identity = kept.identity;
                return true;
            }
        }
        platform::closeFile(kept.fd);
    }
    for (;;) {
        if (m_part >= m_day.parts) {
            dayFull = true;
            return false;
        }
        int64_t size = 0;
        LogFileIdentity identity;
        int fd = openLogFile(logFilePart(path, m_part), &size, &identity);
        if (fd < 0) return false;
        if (size > m_day.partBytes) {
            platform::closeFile(fd);
            ++m_part;
            continue;
        }
        m_fd = fd;
        m_size = size;
        m_identity = identity;
        return true;
    }
}

void LogDayFile::closeFile() {
    if (m_fd >= 0) platform::closeFile(m_fd);
    m_fd = -1;
}

}  // namespace velquin
