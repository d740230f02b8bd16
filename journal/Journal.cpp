#include "journal/Journal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "config/FileReplace.h"
#include "core/UniqueFd.h"
#include "core/WriteAll.h"
#include "platform/Files.h"
#include "platform/Time.h"

namespace velquin {

namespace {

constexpr uint64_t kLargestId = 99'999'999'999'999;  // ids have 14 digits
// How the library writes an entry's line: its id first.
constexpr std::string_view kIdHead = "{\"id\":\"";

std::string errnoText(const std::string& what, int err) {
    return what + ": " + std::generic_category().message(err);
}

std::string folderOf(const std::string& path) {
    std::filesystem::path p(path);
    std::filesystem::path parent = p.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// What was written to fd made durable; false with errno.
bool synced(int fd) {
    const int error = platform::syncFile(fd);
    errno = error;
    return error == 0;
}

// The folder of the file path made durable; false with errno.
bool syncFolder(const std::string& path) {
    const int error = platform::syncFolder(folderOf(path));
    errno = error;
    return error == 0;
}

std::string formatTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const time_t secs = system_clock::to_time_t(t);
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    const std::tm tm = platform::utcTime(secs);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

// An id of the library's form (14 digits) as a number; none for any other id, which can
// never equal one the library gives.
std::optional<uint64_t> idNumber(std::string_view id) {
    if (id.size() != 14) return std::nullopt;
    uint64_t n = 0;
    for (char c : id) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

// The id a line names, as idNumber. Lines as the library writes them start with it, and
// such a line counts even when torn behind the id; any other line is read whole.
std::optional<uint64_t> idNumberOfLine(std::string_view line) {
    if (line.substr(0, kIdHead.size()) == kIdHead) {
        const size_t close = line.find('"', kIdHead.size());
        const std::string_view id = line.substr(kIdHead.size(), close - kIdHead.size());
        if (close != std::string_view::npos && id.find('\\') == std::string_view::npos)
            return idNumber(id);
    }
    std::optional<JournalRecord> r = JournalRecord::parse(line);
    return r ? idNumber(r->get("id")) : std::nullopt;
}

// Complete lines only: a last line without its line end was torn by a crash.
template <class F>
void forEachLine(std::string_view text, F f) {
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        f(text.substr(start, nl - start));
    }
}

// The complete lines and a torn last one.
template <class F>
void forEachPiece(std::string_view text, F f) {
    forEachLine(text, f);
    const size_t lastEnd = text.rfind('\n');
    const size_t tornAt = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    if (tornAt < text.size()) f(text.substr(tornAt));
}

// The event of the journal's own record, which carries its tag and no id.
constexpr std::string_view kJournalEvent = "journal";

bool isJournalRecord(const JournalRecord& r) {
    return r.get("id").empty() && r.get("event") == kJournalEvent;
}

bool validTag(std::string_view tag) {
    return tag.size() == Journal::kTagLength && std::all_of(tag.begin(), tag.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
           });
}

// A tag no other journal is likely to have: 36^4 (1.7 million) of them, drawn from the
// system's random source, so registers of one terminal keep their ECRRefNums apart.
std::string randomTag() {
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device source;
    std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
    std::string tag;
    for (size_t i = 0; i < Journal::kTagLength; ++i) tag += kAlphabet[pick(source)];
    return tag;
}

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Waits for the exclusive lock on fd at most Journal::kLockWaitMs; false with errno
// (EWOULDBLOCK when the time ran out).
bool lockWithin(int fd) {
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    const steady_clock::time_point deadline =
        steady_clock::now() + milliseconds(Journal::kLockWaitMs);
    milliseconds pause(1);
    for (;;) {
        const int error = platform::lockFile(fd);
        if (error == 0) return true;
        errno = error;
        if (error != EWOULDBLOCK || steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, milliseconds(50));
    }
}

// Appends `lines` to the file beside the journal that keeps unreadable lines, durably.
bool setAsideLines(const std::string& path, std::string_view lines, unsigned mode,
                   std::string& error) {
    using namespace platform;
    FileInfo info;
    const bool existed = pathInfo(path, info, false) == 0;
    UniqueFd fd(openFile(path, kWrite | kAppend | kCreate | kNoFollow | kNoBlock, mode));
    if (fd.get() < 0) {
        error = errnoText("open " + path, errno);
        return false;
    }
    if (fileInfo(fd.get(), info) != 0 || info.type != FileType::Regular || info.links != 1) {
        error = path + " is not a regular file of its own";
        return false;
    }
    if (!writeAll(fd.get(), lines) || !synced(fd.get()) || (!existed && !syncFolder(path))) {
        error = errnoText("write " + path, errno);
        return false;
    }
    return true;
}

bool settles(const std::string& resolution) {
    return resolution == "Accepted" || resolution == "Refused" || resolution == "NotProcessed";
}

}  // namespace

bool JournalEntry::settledByRecovery() const {
    return resolved && settles(resolved->get("resolution"));
}

bool JournalEntry::pending() const {
    if (settledByRecovery()) return false;
    if (end && end->get("outcome") != "Unknown") return false;
    return true;
}

Journal::Session::~Session() {
    if (m_fd < 0) return;
    // Closing releases the lock too, but Windows may take its time over that.
    platform::unlockFile(m_fd);
    platform::closeFile(m_fd);
}

bool Journal::open(Session& s, std::string& error) const {
    if (m_path.empty()) {
        error = "no journal file set";
        return false;
    }
    using namespace platform;
    for (int attempt = 0; attempt < 100; ++attempt) {
        FileInfo held, named;
        const bool existed = pathInfo(m_path, named) == 0;
        // kNoBlock: a FIFO or device planted as the journal must not hang the open.
        UniqueFd fd(
            openFile(m_path, kRead | kWrite | kCreate | kAppend | kNoFollow | kNoBlock, 0600));
        if (fd.get() < 0) {
            error = errnoText("open journal " + m_path, errno);
            return false;
        }
        if (!lockWithin(fd.get())) {
            error = errno == EWOULDBLOCK
                        ? "journal " + m_path + " stayed locked by another process for " +
                              std::to_string(kLockWaitMs / 1000) + " s"
                        : errnoText("lock journal " + m_path, errno);
            return false;
        }
        // A compaction in another process may have replaced the file while we waited:
        // the lock must be on the file the path names now.
        if (fileInfo(fd.get(), held) == 0 && pathInfo(m_path, named) == 0 && held.id == named.id) {
            if (held.type != FileType::Regular) {
                error = "journal " + m_path + " is not a regular file";
                return false;
            }
            // Evidence no one else can change: another name of the file would be written
            // through (or kept apart by a compaction), and a file every user may write
            // could hold forged records.
            if (held.links != 1) {
                error = "journal " + m_path + " has " + std::to_string(held.links) +
                        " hard links: refused, a journal must have one name";
                return false;
            }
            if ((held.mode & 0002) != 0) {
                error = "journal " + m_path +
                        " may be written by every user: refused (chmod o-w to use it)";
                return false;
            }
            s.m_fd = fd.release();
            // An empty file may be new too: an open that wrote nothing (a listing, a payment
            // refused before its record) made it, and nobody synced its folder.
            s.m_new = !existed || held.size == 0;
            s.m_path = m_path;
            return true;
        }
    }
    error = "journal " + m_path + " keeps being replaced";
    return false;
}

std::string Journal::Session::readAll() {
    platform::FileInfo info;
    const size_t size = platform::fileInfo(m_fd, info) == 0 ? static_cast<size_t>(info.size) : 0;
    std::string text(size, '\0');
    size_t got = 0;
    for (;;) {
        if (got == text.size()) text.resize(got + 65536);  // grown since the size was looked at
        const std::ptrdiff_t n =
            platform::readAt(m_fd, text.data() + got, text.size() - got, static_cast<int64_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

std::string Journal::Session::nextId() {
    // The whole file, not only its latest lines: an id anywhere in it is taken.
    std::vector<uint64_t> taken;
    forEachPiece(readAll(), [&](std::string_view line) {
        if (std::optional<uint64_t> n = idNumberOfLine(line)) taken.push_back(*n);
    });
    const uint64_t last = taken.empty() ? 0 : *std::max_element(taken.begin(), taken.end());

    using namespace std::chrono;
    const std::tm tm = platform::utcTime(system_clock::to_time_t(system_clock::now()));
    const uint64_t stamp =
        (((((static_cast<uint64_t>(tm.tm_year % 100) * 100 + tm.tm_mon + 1) * 100 + tm.tm_mday) *
               100 +
           tm.tm_hour) *
              100 +
          tm.tm_min) *
             100 +
         tm.tm_sec) *
        100;
    uint64_t next = std::max(stamp, last + 1);
    if (next > kLargestId) {
        std::sort(taken.begin(), taken.end());
        next = stamp;
        while (std::binary_search(taken.begin(), taken.end(), next)) next = next % kLargestId + 1;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%014llu", static_cast<unsigned long long>(next));
    return buf;
}

std::string Journal::Session::tag() {
    if (!m_newTag.empty()) return m_newTag;
    std::string found;
    forEachLine(readAll(), [&](std::string_view line) {
        // Entries' lines start with their id: only the others can be the journal's record.
        if (!found.empty() || line.substr(0, kIdHead.size()) == kIdHead) return;
        std::optional<JournalRecord> r = JournalRecord::parse(line);
        if (r && isJournalRecord(*r) && validTag(r->get("tag"))) found = r->get("tag");
    });
    if (!found.empty()) return found;
    m_newTag = randomTag();
    return m_newTag;
}

bool Journal::Session::append(const JournalRecord& record, std::string& error) {
    std::string line = record.toLine() + "\n";
    if (!m_newTag.empty()) {
        JournalRecord head;
        head.set("event", std::string(kJournalEvent));
        head.set("time", now());
        head.set("tag", m_newTag);
        line.insert(0, head.toLine() + "\n");
    }
    // A line torn by an earlier crash stays a line of its own.
    platform::FileInfo info;
    if (platform::fileInfo(m_fd, info) == 0 && info.size > 0) {
        char last = '\n';
        if (platform::readAt(m_fd, &last, 1, info.size - 1) == 1 && last != '\n')
            line.insert(0, "\n");
    }
    if (!writeAll(m_fd, line) || !synced(m_fd)) {
        error = errnoText("write journal " + m_path, errno);
        return false;
    }
    m_newTag.clear();
    if (m_new) {
        if (!syncFolder(m_path)) {
            error = errnoText("sync the folder of journal " + m_path, errno);
            return false;
        }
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
        auto [it, fresh] = at.try_emplace(id, out.size());
        if (fresh) {
            out.emplace_back();
            out.back().id = id;
        }
        JournalEntry& e = out[it->second];
        const std::string event = r->get("event");
        e.lastTime = std::max(e.lastTime, r->get("time"));
        if (event == "sent") {
            e.sent = std::move(*r);
        } else if (event == "end") {
            e.end = std::move(*r);
        } else if (event == "resolved") {
            // A settled entry stays settled: a later recovery that could not ask the
            // terminal (a record of an older version) does not re-open it.
            if (!e.resolved || !settles(e.resolved->get("resolution"))) e.resolved = std::move(*r);
        } else if (event == "ack") {
            e.ack = std::move(*r);
        }
    });
    return out;
}

bool Journal::Session::compact(std::string_view cutoff, std::string& error, size_t* setAside,
                               std::optional<std::string_view> unacknowledgedCutoff) {
    if (setAside != nullptr) *setAside = 0;
    const std::string text = readAll();
    std::map<std::string, bool> drop;
    bool due = false;
    for (const JournalEntry& e : entries()) {
        drop[e.id] = !e.pending() && e.lastTime < cutoff &&
                     (e.ack || e.lastTime < unacknowledgedCutoff.value_or(cutoff));
        due = due || drop[e.id];
    }
    if (!due) return true;  // unreadable lines alone stay where they are

    std::string kept, damaged;
    size_t damagedLines = 0;
    forEachPiece(text, [&](std::string_view line) {
        if (blank(line)) return;
        std::optional<JournalRecord> r = JournalRecord::parse(line);
        if (r && isJournalRecord(*r)) {
            kept.append(line);
            kept += '\n';
            return;
        }
        if (!r || r->get("id").empty()) {
            damaged.append(line);
            damaged += '\n';
            ++damagedLines;
            return;
        }
        if (drop[r->get("id")]) return;
        kept.append(line);
        kept += '\n';
    });

    platform::FileInfo info;
    if (int failure = platform::fileInfo(m_fd, info)) {
        error = errnoText("compact journal " + m_path, failure);
        return false;
    }
    // A new file would not keep another owner's journal as theirs; rewriting in place is
    // not atomic, so only the owner compacts.
    if (!platform::ownsFile(info)) {
        error = "compact journal " + m_path + ": left to the file's owner";
        return false;
    }
    // What cannot be read is evidence too: kept beside the journal before it is replaced.
    const unsigned mode = info.mode & 0777;
    if (!damaged.empty() &&
        !setAsideLines(m_path + std::string(kDamagedSuffix), damaged, mode, error)) {
        return false;
    }
    if (setAside != nullptr) *setAside = damagedLines;
    // A fresh file of our own (nameless until complete where the file system allows it),
    // synced and renamed over the journal; never a fixed name another file could sit at.
    ini::removeLeftovers(m_path);
    const ini::ReplaceResult replaced = ini::replaceFile(m_path, kept, mode, ini::InPlace::Never);
    if (replaced.stage != ini::ReplaceResult::Done) {
        error = errnoText("compact journal " + m_path, replaced.error);
        return false;
    }
    // The lock stays on the replaced file until this session ends; other openers see the
    // new file and lock that one.
    return true;
}

Compaction Journal::compactNow(Session& session, int32_t retentionDays) const {
    static std::mutex mutex;
    static std::map<std::string, std::chrono::steady_clock::time_point> last;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        auto it = last.find(m_path);
        if (it != last.end() && now - it->second < std::chrono::hours(1)) return {};
        last[m_path] = now;
    }
    Compaction done;
    session.compact(daysAgo(retentionDays), done.error, &done.setAside,
                    daysAgo(std::max(retentionDays, kUnacknowledgedDays)));
    return done;
}

std::string Journal::now() {
    return formatTime(std::chrono::system_clock::now());
}

std::string Journal::daysAgo(int32_t days) {
    return formatTime(std::chrono::system_clock::now() - std::chrono::hours(24) * days);
}

std::string Journal::timeText(std::chrono::system_clock::time_point t) {
    return formatTime(t);
}

std::optional<std::chrono::system_clock::time_point> Journal::timeOf(std::string_view text) {
    std::tm tm{};
    int ms = 0;
    int used = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms, &used) != 7 ||
        static_cast<size_t>(used) != copy.size()) {
        return std::nullopt;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return std::chrono::system_clock::from_time_t(platform::fromUtc(tm)) +
           std::chrono::milliseconds(ms);
}

}  // namespace velquin
