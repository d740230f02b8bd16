#pragma once

// The transaction journal: an append-only file of JSON lines (JournalRecord) that records
// every payment before its first frame goes out ("sent"), when it ends ("end") and when a
// later recovery settles it ("resolved"). Each append is made durable (a sync of the file,
// and of its folder when the file is new) before the call returns, so a record survives
// kill -9 and power loss; a line torn by a crash is skipped by the reader and never glued
// to the next record. One writer at a time: every operation holds an advisory lock
// (platform::lockFile) on the file, across threads and processes; a lock held elsewhere is waited
// for at most kLockWaitMs. Settled entries past their retention are compacted away by replacing the
// file atomically (a fresh temporary of our own, sync, rename; config/FileReplace), and
// lines that cannot be read are then set aside in "<journal>.damaged", never dropped.
// Only a regular file with one name that not every user may write is used as a journal.
// A journal that gives ECRRefNums has a tag of its own, kept in a record without an id
// ({"event":"journal","time":...,"tag":"K7Q2"}) that compaction keeps.
//
//     Journal journal("/var/lib/pos/journal.jsonl");
//     Journal::Session s;
//     if (journal.open(s, error)) { std::string id = s.nextId(); s.append(record, error); }

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalRecord.h"

namespace velquin {

// Everything the journal holds about one transaction.
struct JournalEntry {
    std::string id;
    JournalRecord sent;                     // the record before the first frame
    std::optional<JournalRecord> end;       // when ProcessTrans ended
    std::optional<JournalRecord> resolved;  // the recovery that settled it, else the latest
    std::optional<JournalRecord> ack;       // the application booked the result
    std::string lastTime;                   // time of the latest record

    // True while nobody knows what became of the transaction: no end record (the process
    // died), or an end Unknown, and no recovery that settled it.
    bool pending() const;
    // True when a recovery settled it (Accepted, Refused or NotProcessed).
    bool settledByRecovery() const;
};

// What a compaction did: the unreadable lines it set aside, and why it failed ("" when
// it did not, or had nothing to do).
struct Compaction {
    size_t setAside = 0;
    std::string error;
};

class Journal {
  public:
    // Resolved entries older than this many days are compacted away.
    static constexpr int32_t kDefaultRetentionDays = 30;
    // Longest wait (real milliseconds) for a lock another thread or process holds: then
    // open fails instead of hanging every register of the journal. A bound of local file
    // work, not of the protocol, so a test's faster protocol clock does not shorten it.
    static constexpr int64_t kLockWaitMs = 10000;
    // Suffix of the file beside the journal that compaction appends unreadable lines to.
    static constexpr std::string_view kDamagedSuffix = ".damaged";
    // A settled entry the application never acknowledged is kept at least this long: its
    // result may still have to be booked.
    static constexpr int32_t kUnacknowledgedDays = 366;
    // Characters of a journal's tag: capitals and digits, made at random once per journal.
    static constexpr size_t kTagLength = 4;

    explicit Journal(std::string path) : m_path(std::move(path)) {}

    const std::string& path() const { return m_path; }

    // The journal open and locked; released by the destructor. Not copyable.
    class Session {
      public:
        Session() = default;
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // A new journal id of 14 digits that no line of the journal names: the UTC time
        // as yyMMddHHmmss and a two-digit sequence ("26122413110000"), or, when the
        // journal holds a greater 14-digit id, that id plus one (a clock that went back or
        // many transactions in one second only count on). Only when no 14-digit number is
        // left above the greatest (a damaged or forged id), the first free one from now.
        std::string nextId();
        // The journal's tag (kTagLength capitals and digits), which sets the ECRRefNums of
        // this journal apart from those of every other register's. A journal without one
        // (new, or written by an older version) gets one at random, recorded ahead of the next
        // record this session appends: a session that appends nothing leaves none.
        std::string tag();
        // Appends `record` as one line and makes it durable; false with `error` set.
        bool append(const JournalRecord& record, std::string& error);
        // Every entry, in the order their first records were written.
        std::vector<JournalEntry> entries();
        // Replaces the journal by one without the settled entries whose latest record is
        // older than `cutoff` (a time in the journal's format). An entry without an "ack"
        // record must be older than `unacknowledgedCutoff` too (none: the same cutoff).
        // The journal's own records (its tag) are kept. Lines that are no record of an
        // entry or of the journal (torn, damaged, without id) go to
        // "<journal>.damaged" first, made durable; `setAside` counts them. Nothing is
        // rewritten when no entry is due.
        bool compact(std::string_view cutoff, std::string& error, size_t* setAside = nullptr,
                     std::optional<std::string_view> unacknowledgedCutoff = std::nullopt);

      private:
        friend class Journal;
        std::string readAll();
        int m_fd = -1;
        bool m_new = false;    // new or empty: the first record makes the folder durable too
        std::string m_newTag;  // made by tag(), its record not written yet
        std::string m_path;
    };

    // Opens (creating it, mode 0600) and locks the journal; false with `error` set, also
    // for a journal that is no regular file, has further hard links or that every user
    // may write (anyone could forge its records), and for a lock not had in kLockWaitMs.
    bool open(Session& session, std::string& error) const;

    // Compacts at most once an hour per journal and process, with `retentionDays`.
    Compaction compactNow(Session& session, int32_t retentionDays) const;

    // The current UTC time in the journal's format: "2026-12-24T13:11:00.123Z".
    static std::string now();
    // The time `days` days before now, in the same format.
    static std::string daysAgo(int32_t days);
    // A point in time in the journal's format, and back (none for a malformed text).
    static std::string timeText(std::chrono::system_clock::time_point t);
    static std::optional<std::chrono::system_clock::time_point> timeOf(std::string_view text);

  private:
    std::string m_path;
};

}  // namespace velquin
