#include "log/LogFile.h"
#include <algorithm>

#include <cerrno>
#include <optional>
#include <system_error>

#include "core/Clock.h"
#include "core/UniqueFd.h"
#include "core/WriteAll.h"

namespace velquin {

namespace {

std::optional<int> digits(std::string_view s) {
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// yyyyMMdd as a calendar date; nothing for "20230230", "2023ab01" or year 0.
std::optional<std::chrono::year_month_day> parseDate(std::string_view text) {
    auto y = digits(text.substr(0, 4));
    auto m = digits(text.substr(4, 2));
    auto d = digits(text.substr(6, 2));
    if (!y || !m || !d || *y == 0) return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{*y},
                                     std::chrono::month{static_cast<unsigned>(*m)},
                                     std::chrono::day{static_cast<unsigned>(*d)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

}  // namespace

std::string logFilePart(const std::string& path, int part) {
    if (part <= 0) return path;
    size_t slash = platform::lastSeparator(path);
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameAt) dot = path.size();
    return path.substr(0, dot) + "_" + std::to_string(part) + path.substr(dot);
}

int openLogFile(const std::string& path, int64_t* size, LogFileIdentity* identity) {
    // kNoFollow: a symbolic link planted as the file name must not lead the writes into
    // another file; links in the folder part of the path are followed as usual. kNoBlock:
    // opening a FIFO or device named as the log must not wait for a reader.
    using namespace platform;
    UniqueFd fd(openFile(path, kWrite | kAppend | kCreate | kNoFollow | kNoBlock, 0640));
    if (fd.get() < 0) return -1;
    FileInfo info;
    // Only a plain file of its own: a FIFO, device or directory is no log, and a file with
    // a second hard link is someone else's file too.
    if (fileInfo(fd.get(), info) != 0 || info.type != FileType::Regular || info.links != 1) {
        fd.close();
        errno = EPERM;
        return -1;
    }
    if (size) *size = info.size;
    if (identity) *identity = info.id;
    return fd.release();
}

std::optional<int64_t> sameLogFileSize(const std::string& path, const LogFileIdentity& identity) {
    platform::FileInfo info;
    if (platform::pathInfo(path, info, false) != 0 || info.type != platform::FileType::Regular ||
        info.links != 1 || info.id != identity) {
        return std::nullopt;
    }
    return info.size;
}

LogAppendResult appendLogRecord(const std::string& path, std::string_view record,
                                const LogAppendLimits& limits, int* partWritten) {
    int64_t lockedSince = -1;
    int64_t unopenableSince = -1;
    int64_t lockPauseMs = 1;
    int part = partWritten ? std::max(*partWritten, 0) : 0;
    for (;;) {
        if (part >= limits.day.parts) return LogAppendResult::DayFull;
        const std::string name = logFilePart(path, part);
        int fd = openLogFile(name, nullptr);
        if (fd < 0) {
            lockedSince = -1;
            int64_t now = Clock::nowMs();
            if (unopenableSince < 0) unopenableSince = now;
            if (now - unopenableSince >= limits.unopenableGiveUpMs) {
                return LogAppendResult::GaveUpUnopenable;
            }
        } else {
            unopenableSince = -1;
            const int rc = platform::lockFile(fd);
            if (rc == EWOULDBLOCK) {
                platform::closeFile(fd);
                int64_t now = Clock::nowMs();
                if (lockedSince < 0) lockedSince = now;
                if (now - lockedSince >= limits.lockedGiveUpMs) {
                    return LogAppendResult::GaveUpLocked;
                }
            } else {
                // rc != 0 here means the file system cannot lock at all; appending still puts
                // each record at the end, so write rather than lose it.
                platform::FileInfo info;
                if (platform::fileInfo(fd, info) == 0 && info.size > limits.day.partBytes) {
                    // Full: the day goes on in its next part, the records in this one stay.
                    if (rc == 0) platform::unlockFile(fd);
                    platform::closeFile(fd);
                    ++part;
                    continue;
                }
                bool ok = writeAll(fd, record);
                if (rc == 0) platform::unlockFile(fd);
                platform::closeFile(fd);
                if (partWritten) *partWritten = part;
                return ok ? LogAppendResult::Written : LogAppendResult::WriteFailed;
            }
        }
        if (limits.beforePause) limits.beforePause();
        // Another writer holds a record's lock for microseconds: look again soon, then less
        // and less often, up to the retry period; a file that cannot be opened waits it out.
        int64_t pause = limits.retryMs;
        if (lockedSince >= 0) {
            pause = std::min(lockPauseMs, limits.retryMs);
            lockPauseMs *= 2;
        }
        Clock::sleepMs(pause);
    }
}

bool writeDayClosedRecord(const std::string& path, const LogDayBounds& day,
                          std::string_view record) {
    // kExclusive: the first writer to find the day full makes the part; for the others it exists.
    using namespace platform;
    UniqueFd fd(openFile(logFilePart(path, day.parts),
                         kWrite | kCreate | kExclusive | kNoFollow | kNoBlock, 0640));
    if (fd.get() < 0) return false;
    const bool ok = writeAll(fd.get(), record);
    fd.close();
    return ok;
}

void removeDatedLogFiles(const std::filesystem::path& folder, std::string_view prefix,
                         std::string_view ext, int32_t days, std::chrono::year_month_day today) {
    namespace fs = std::filesystem;
    if (days == 0) return;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    const std::chrono::sys_days todayDays{today};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        if (!it->is_regular_file(ec)) continue;
        // Like the shell glob prefix*ext: both ends must match without overlapping.
        std::string name = it->path().filename().string();
        std::string_view view(name);
        if (view.size() < prefix.size() + ext.size() || !view.starts_with(prefix) ||
            !view.ends_with(ext)) {
            continue;
        }
        if (view.size() < prefix.size() + 8) continue;
        auto date = parseDate(view.substr(prefix.size(), 8));
        if (!date) continue;
        auto age = (todayDays - std::chrono::sys_days{*date}).count();
        if (age > days) fs::remove(it->path(), ec);  // an undeletable file is skipped
    }
}

}  // namespace velquin
