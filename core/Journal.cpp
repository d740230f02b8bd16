/*
 * Stores records as lines in a locked file and folds them back into one entry per id. open() gives
 * a Session a locked descriptor; nextId(), append(), entries() and compact() work through it, and
 * destroying the session releases the lock. Reads name their offsets and O_APPEND puts writes at
 * the end, so no call depends on where another left the file position. Once compact() has replaced
 * the file, the session still holds the old one, so appends belong before it.
 */
#include "core/Journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "core/WriteAll.h"

namespace velquin {

namespace {

constexpr size_t kTailBytes = 64 * 1024;  // the latest ids are found within the tail

std::string errnoText(const std::string& what, int err) {
    return what + ": " + std::system_category().message(err);
}

// A bare file name has an empty parent path: "journal.jsonl" gives ".", while
// "/var/lib/pos/journal.jsonl" gives "/var/lib/pos".
std::string folderOf(const std::string& path) {
    std::filesystem::path p(path);
    std::filesystem::path parent = p.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Syncing a file does not make its name in the folder durable; after a create or a rename the
// folder needs its own fsync.
bool syncFolder(const std::string& path) {
    int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

// Fields are zero-padded to a fixed width and always UTC, so comparing two results as strings
// compares the times; compact() relies on this. For example, 5123 ms after the epoch gives
// "1970-01-01T00:00:05.123Z".
std::string formatTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const time_t secs = system_clock::to_time_t(t);
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

// The id of a line, as a number; 0 for anything else.
uint64_t idNumber(const std::string& id) {
    // At most 18 digits stay below 10^18, so neither this sum nor the last + 1 in nextId() can
    // overflow 64 bits.
    if (id.empty() || id.size() > 18) return 0;
    uint64_t n = 0;
    for (char c : id) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

// Complete lines only: a last line without its line end was torn by a crash.
template <class F>
void forEachLine(std::string_view text, F f) {
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        f(text.substr(start, nl - start));
    }
}

bool settles(const std::string& resolution) {
    return resolution == "Accepted" || resolution == "Refused" || resolution == "NotProcessed";
}

}  // namespace

// A settling resolution decides first, even over an end of Unknown. Any other resolution settles
// nothing and leaves the answer to the end record.
bool JournalEntry::pending() const {
    if (resolved && settles(resolved->get("resolution"))) return false;
    if (end && end->get("outcome") != "Unknown") return false;
    return true;
}

Journal::Session::~Session() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
}

bool Journal::open(Session& s, std::string& error) const {
    if (m_path.empty()) {
        error = "no journal file set";
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat before {};
        const bool existed = ::stat(m_path.c_str(), &before) == 0;
        int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = errnoText("open journal " + m_path, errno);
            return false;
        }
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errnoText("lock journal " + m_path, errno);
                ::close(fd);
                return false;
            }
        }
        // A compaction in another process may have replaced the file while we waited:
        // the lock must be on the file the path names now.
        struct stat held {
        }, named{};
        // Inode numbers are unique only within one device, so both are compared. On a mismatch the
        // descriptor is closed, which drops the lock, and the next round opens the path afresh.
        if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            if (!S_ISREG(held.st_mode)) {
                error = "journal " + m_path + " is not a regular file";
                ::close(fd);
                return false;
            }
            s.m_fd = fd;
            s.m_new = !existed;
            s.m_path = m_path;
            return true;
        }
        ::close(fd);
    }
    error = "journal " + m_path + " keeps being replaced";
    return false;
}

std::string Journal::Session::readAll() {
    std::string text;
    char buf[65536];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(m_fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

std::string Journal::Session::nextId() {
    struct stat st {};
    ::fstat(m_fd, &st);
    const off_t size = st.st_size;
    // A 100000-byte file is read from offset 34464. That can fall inside a line, and the leftover
    // piece counts only if it parses as a record.
    const off_t from = size > static_cast<off_t>(kTailBytes) ? size - kTailBytes : 0;
    std::string tail(static_cast<size_t>(size - from), '\0');
    ssize_t n = tail.empty() ? 0 : ::pread(m_fd, tail.data(), tail.size(), from);
    tail.resize(n > 0 ? static_cast<size_t>(n) : 0);
    uint64_t last = 0;
    forEachLine(tail, [&](std::string_view line) {
        if (std::optional<JournalRecord> r = JournalRecord::parse(line)) {
            // The largest id is kept, not the last one read, because a late end or resolution of
            // an older transaction may follow newer ids.
            last = std::max(last, idNumber(r->get("id")));
        }
    });

    using namespace std::chrono;
    const time_t secs = system_clock::to_time_t(system_clock::now());
    std::tm tm{};
    gmtime_r(&secs, &tm);
    // Each step shifts by two decimal digits and adds the next field. For 2026-12-24 13:11:00 it
    // goes 2612, 261224, 26122413, 2612241311, 261224131100, and the last factor of 100 leaves
    // room for the sequence: 26122413110000.
    const uint64_t stamp =
        (((((static_cast<uint64_t>(tm.tm_year % 100) * 100 + tm.tm_mon + 1) * 100 + tm.tm_mday) *
               100 +
           tm.tm_hour) *
              100 +
          tm.tm_min) *
             100 +
         tm.tm_sec) *
        100;
    // If the last id is 26122413110000 and the second is still the same, the result is
    // 26122413110001. After sequence 99 the count carries into the seconds digits, which keeps ids
    // rising though they may run ahead of the clock.
    const uint64_t next = std::max(stamp, last + 1);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%014llu", static_cast<unsigned long long>(next));
    return buf;
}

bool Journal::Session::append(const JournalRecord& record, std::string& error) {
    std::string line = record.toLine() + "\n";
    // A line torn by an earlier crash stays a line of its own.
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && st.st_size > 0) {
        // Starting from a line end means a failed read adds no extra line break.
        char last = '\n';
        if (::pread(m_fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.insert(0, "\n");
    }
    if (!writeAll(m_fd, line) || ::fsync(m_fd) != 0) {
        error = errnoText("write journal " + m_path, errno);
        return false;
    }
    if (m_new) {
        if (!syncFolder(m_path)) {
            error = errnoText("sync the folder of journal " + m_path, errno);
            return false;
        }
        // Cleared only after the folder sync succeeded, so after a failure the next append() in
        // this session tries it again.
        m_new = false;
    }
    return true;
}

std::vector<JournalEntry> Journal::Session::entries() {
    std::vector<JournalEntry> out;
    std::map<std::string, size_t> at;
    forEachLine(readAll(), [&](std::string_view line) {
        std::optional<JournalRecord> r = JournalRecord::parse(line);
        if (!r) return;
        const std::string id = r->get("id");
        if (id.empty()) return;
        // The map holds positions, not pointers, because growing the vector moves its entries. An
        // id first seen in an "end" or "resolved" record still gets an entry, with an empty sent
        // record.
        auto [it, fresh] = at.try_emplace(id, out.size());
        if (fresh) {
            out.emplace_back();
            out.back().id = id;
        }
        JournalEntry& e = out[it->second];
        const std::string event = r->get("event");
        e.lastTime = std::max(e.lastTime, r->get("time"));
        if (event == "sent") {
            // The record is moved from only after its id, event and time have been read. A later
            // record of the same kind replaces the earlier one.
            e.sent = std::move(*r);
        } else if (event == "end") {
            e.end = std::move(*r);
        } else if (event == "resolved") {
            e.resolved = std::move(*r);
        }
    });
    return out;
}

bool Journal::Session::compact(std::string_view cutoff, std::string& error) {
    const std::string text = readAll();
    std::map<std::string, bool> drop;
    for (const JournalEntry& e : entries()) {
        // Pending entries stay however old they are. The comparison is strict, so an entry dated
        // exactly at the cutoff stays too.
        drop[e.id] = !e.pending() && e.lastTime < cutoff;
    }
    std::string kept;
    forEachLine(text, [&](std::string_view line) {
        std::optional<JournalRecord> r = JournalRecord::parse(line);
        // Dropping goes by id, so all the records of a transaction leave together and none is left
        // with only part of its history.
        if (!r || r->get("id").empty() || drop[r->get("id")]) return;
        kept.append(line);
        kept += '\n';
    });
    // Lines are copied unchanged or left out, so equal sizes mean that nothing was removed.
    if (kept.size() == text.size()) return true;  // nothing to drop

    const std::string temp = m_path + ".compact";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = errnoText("open " + temp, errno);
        return false;
    }
    bool ok = writeAll(fd, kept) && ::fsync(fd) == 0;
    // Saved at once, since close() may overwrite errno before the message is built.
    int err = errno;
    ::close(fd);
    // The content is synced before the rename, so the journal's name never points at a partly
    // written file after a crash; until then the old file stays in place.
    if (!ok || ::rename(temp.c_str(), m_path.c_str()) != 0) {
        error = errnoText("compact journal " + m_path, ok ? errno : err);
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(m_path);
    // The lock stays on the replaced file until this session ends; other openers see the
    // new file and lock that one.
    return true;
}

void Journal::compactNow(Session& session, int32_t retentionDays) const {
    static std::mutex mutex;
    static std::map<std::string, std::chrono::steady_clock::time_point> last;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        auto it = last.find(m_path);
        if (it != last.end() && now - it->second < std::chrono::hours(1)) return;
        // Noted before the work starts, so a failed compaction also waits an hour. The mutex
        // covers only this table, not the file rewriting.
        last[m_path] = now;
    }
    std::string error;
    session.compact(daysAgo(retentionDays), error);
}

std::string Journal::now() {
    return formatTime(std::chrono::system_clock::now());
}

std::string Journal::daysAgo(int32_t days) {
    return formatTime(std::chrono::system_clock::now() - std::chrono::hours(24) * days);
}

}  // namespace velquin
