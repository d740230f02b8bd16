// The transaction journal's file: what a crash at any byte leaves readable, the lock
// between processes, compaction and the ids.
#include "journal/Journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"

namespace velquin {
namespace {

constexpr const char* kPath = "journal.jsonl";

JournalRecord record(const std::string& id, const std::string& event,
                     const std::string& time = Journal::now()) {
    JournalRecord r;
    r.set("id", id);
    r.set("event", event);
    r.set("time", time);
    if (event == "end") r.set("outcome", "Accepted");
    r.set("detail", "quote \" backslash \\ line\nend \xc3\xa9");
    return r;
}

std::vector<JournalEntry> entriesOf(const std::string& path = kPath) {
    Journal journal(path);
    Journal::Session s;
    std::string error;
    EXPECT_TRUE(journal.open(s, error)) << error;
    return s.entries();
}

void append(const JournalRecord& r) {
    Journal journal(kPath);
    Journal::Session s;
    std::string error;
    ASSERT_TRUE(journal.open(s, error)) << error;
    ASSERT_TRUE(s.append(r, error)) << error;
}

class JournalTest : public test::InTempDir {};

using test::finishesSoon;

// The permission bits of a file.
unsigned modeOf(const std::string& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777;
}

// An old settled entry, so that a compaction has something to do.
void appendDueEntry(const std::string& id) {
    const std::string old = "2020-01-01T00:00:00.000Z";
    append(record(id, "sent", old));
    append(record(id, "end", old));
}

bool compactNow(std::string* error = nullptr, size_t* setAside = nullptr) {
    Journal journal(kPath);
    Journal::Session s;
    std::string why;
    const bool ok = journal.open(s, why) && s.compact(Journal::daysAgo(30), why, setAside);
    if (error != nullptr) *error = why;
    return ok;
}

TEST_F(JournalTest, RecordsSurviveTheRoundTripAndKeepTheirOrder) {
    JournalRecord r = record("1", "sent");
    std::optional<JournalRecord> back = JournalRecord::parse(r.toLine());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->members, r.members);
    EXPECT_TRUE(JournalRecord::parse(R"( { "a" : "b\u00e9\ud83d\ude00" } )").has_value());
    for (const char* bad :
         {"", "{", R"({"a":1})", R"({"a":"b"} x)", R"({"a":"b)", "{\"a\":\"\n\"}"}) {
        EXPECT_FALSE(JournalRecord::parse(bad).has_value()) << bad;
    }
}

TEST_F(JournalTest, ACrashAtAnyByteLosesNoCompletedEntry) {
    append(record("10", "sent"));
    append(record("10", "end"));
    append(record("11", "sent"));
    const std::string whole = test::readFile(kPath);
    std::vector<size_t> lineEnds;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] == '\n') lineEnds.push_back(i + 1);
    }
    ASSERT_EQ(lineEnds.size(), 3u);
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        test::writeFile(kPath, whole.substr(0, cut));
        size_t complete = 0;
        while (complete < lineEnds.size() && lineEnds[complete] <= cut) ++complete;
        std::vector<JournalEntry> entries = entriesOf();
        ASSERT_EQ(entries.size(), complete == 0 ? 0u : complete == 3 ? 2u : 1u);
        if (complete >= 2) {
            EXPECT_TRUE(entries[0].end.has_value());
        }
        if (complete == 1) {
            EXPECT_TRUE(entries[0].pending());
        }
        // The next record after a torn line is whole and readable.
        append(record("12", "sent"));
        std::vector<JournalEntry> after = entriesOf();
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.back().id, "12");
    }
}

TEST_F(JournalTest, IdsGrowAcrossSessionsAndOverAClockThatStands) {
    std::string last;
    for (int i = 0; i < 150; ++i) {  // more than a second's hundred
        Journal journal(kPath);
        Journal::Session s;
        std::string error;
        ASSERT_TRUE(journal.open(s, error)) << error;
        std::string id = s.nextId();
        EXPECT_EQ(id.size(), 14u);
        EXPECT_GT(id, last);
        ASSERT_TRUE(s.append(record(id, "sent"), error));
        last = id;
    }
}

TEST_F(JournalTest, IdsStayUniqueAndOfTheirFormWhateverTheFileHolds) {
    struct Case {
        const char* label;
        std::vector<std::string> lines;  // what the journal holds before new ids are taken
    };
    const std::string padding(70 * 1024, 'x');  // pushes a line out of any tail window
    const Case cases[] = {
        {"an 18-digit id", {R"({"id":"999999999999999999","event":"sent"})"}},
        {"the greatest 14-digit id", {R"({"id":"99999999999999","event":"sent"})"}},
        {"a 14-digit id ahead of the clock, far from the end",
         {R"({"id":"98000000000000","event":"sent"})",
          R"({"id":"1","event":"sent","detail":")" + padding + R"("})"}},
        {"a line torn behind its id", {R"({"id":"97000000000000","ev)"}},
        {"the id of a person's line with blanks", {R"( { "id" : "96000000000000" } )"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string text;
        for (const std::string& line : c.lines) text += line + "\n";
        test::writeFile(kPath, text);
        std::set<std::string> ids;
        for (const std::string& line : c.lines) {
            if (std::optional<JournalRecord> r = JournalRecord::parse(line))
                ids.insert(r->get("id"));
        }
        ids.insert(c.lines[0].substr(7, 14));  // the torn line's id too
        for (int i = 0; i < 3; ++i) {
            Journal journal(kPath);
            Journal::Session s;
            std::string error;
            ASSERT_TRUE(journal.open(s, error)) << error;
            const std::string id = s.nextId();
            EXPECT_EQ(id.size(), 14u) << id;
            EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
            EXPECT_TRUE(ids.insert(id).second) << id << " handed out twice";
            ASSERT_TRUE(s.append(record(id, "sent"), error)) << error;
        }
    }
}

// The tag that sets a journal's ECRRefNums apart from other registers': made once, kept
// across sessions (a restart) and compactions, and only with a record that carries it.
TEST_F(JournalTest, AJournalsTagIsMadeOnceAndKeptThroughRestartsAndCompaction) {
    auto tagOf = [](const std::string& path, bool write) {
        Journal journal(path);
        Journal::Session s;
        std::string error;
        EXPECT_TRUE(journal.open(s, error)) << error;
        const std::string tag = s.tag();
        EXPECT_EQ(tag, s.tag());
        if (write) {
            const std::string id = s.nextId();
            EXPECT_TRUE(s.append(record(id, "sent"), error)) << error;
        }
        return tag;
    };
    // A session that writes nothing (a payment refused before its "sent" record) leaves
    // no tag behind.
    tagOf(kPath, false);
    EXPECT_TRUE(test::readFile(kPath).empty());

    appendDueEntry("1");  // written as by an older version: no tag yet
    const std::string tag = tagOf(kPath, true);
    EXPECT_EQ(tag.size(), Journal::kTagLength);
    EXPECT_EQ(tag.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos)
        << tag;
    EXPECT_EQ(tagOf(kPath, true), tag);  // a restart
    size_t setAside = 0;
    ASSERT_TRUE(compactNow(nullptr, &setAside));
    EXPECT_EQ(setAside, 0u);  // the tag's record is no damaged line
    EXPECT_EQ(tagOf(kPath, false), tag);
    std::vector<JournalEntry> entries = entriesOf();
    ASSERT_EQ(entries.size(), 2u);  // entry 1 compacted away; the tag is no entry
    EXPECT_EQ(test::readLines(kPath).size(), 3u);

    // Another register's journal: another tag (1 in 36^4 to be the same).
    EXPECT_NE(tagOf("other.jsonl", true), tag);
}

// Another process where there is a copy of this one to run (POSIX), else another thread,
// whose journal is its own open file as another process' would be.
TEST_F(JournalTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kEach = 100;
    auto writeAll = [](const char* who) {
        for (int i = 0; i < kEach; ++i) {
            Journal journal(kPath);
            Journal::Session s;
            std::string error;
            if (!journal.open(s, error)) break;
            JournalRecord r = record(s.nextId(), "sent");
            r.set("who", who);
            if (!s.append(r, error)) break;
            // Now and then a settled entry is compacted away, which replaces the file under
            // the other writer.
            if (i % 25 == 0) {
                const std::string old = std::string("x") + who + std::to_string(i);
                s.append(record(old, "sent", "2020-01-01T00:00:00.000Z"), error);
                s.append(record(old, "end", "2020-01-01T00:00:00.000Z"), error);
                s.compact(Journal::daysAgo(1), error);
            }
        }
    };
    if (test::hasPosix()) {
        test::ChildProcess child([&] {
            writeAll("c");
            return 0;
        });
        ASSERT_TRUE(child.made());
        child.start();
        writeAll("p");
        ASSERT_EQ(child.wait(std::chrono::seconds(60)), 0);
    } else {
        std::thread other([&] { writeAll("c"); });
        writeAll("p");
        other.join();
    }
    size_t numbered = 0;
    for (const JournalEntry& e : entriesOf()) numbered += e.id[0] != 'x';
    EXPECT_EQ(numbered, 2u * kEach);  // every id unique, every line whole
}

TEST_F(JournalTest, CompactionDropsOnlyOldSettledEntries) {
    const std::string old = "2020-01-01T00:00:00.000Z";
    append(record("1", "sent", old));
    append(record("1", "end", old));   // settled and old: dropped
    append(record("2", "sent", old));  // old but pending: kept
    append(record("3", "sent"));
    append(record("3", "end"));  // settled, recent: kept
    JournalRecord resolved = record("4", "resolved", old);
    append(record("4", "sent", old));
    JournalRecord end4 = record("4", "end", old);
    end4.set("outcome", "Unknown");
    append(end4);
    resolved.set("resolution", "NotProcessed");
    append(resolved);  // settled by recovery, old: dropped
    {
        std::ofstream torn(kPath, std::ios::app);
        torn << "{\"id\":\"5\",\"ev";
    }
    Journal journal(kPath);
    Journal::Session s;
    std::string error;
    ASSERT_TRUE(journal.open(s, error));
    size_t setAside = 0;
    ASSERT_TRUE(s.compact(Journal::daysAgo(30), error, &setAside)) << error;
    std::vector<JournalEntry> entries = entriesOf();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, "2");
    EXPECT_TRUE(entries[0].pending());
    EXPECT_EQ(entries[1].id, "3");
    EXPECT_FALSE(std::filesystem::exists(std::string(kPath) + ".compact"));
    // The torn line is evidence: kept beside the journal, not dropped.
    EXPECT_EQ(setAside, 1u);
    EXPECT_EQ(test::readFile(std::string(kPath) + ".damaged"), "{\"id\":\"5\",\"ev\n");
}

TEST_F(JournalTest, CompactionSetsUnreadableLinesAsideAndKeepsTheFilesMode) {
    const std::vector<std::string> unreadable = {"garbage \xff", R"({"event":"sent"})",
                                                 R"({"id":"7","event":)"};
    append(record("1", "sent"));
    for (const std::string& line : unreadable) {
        // Binary: Windows' text mode would write CR LF.
        std::ofstream(kPath, std::ios::app | std::ios::binary)
            << line << "\n\n";  // blank lines carry nothing
    }
    test::writeFile(std::string(kPath) + ".damaged", "from before\n");
    std::filesystem::permissions(kPath, std::filesystem::perms(0640));  // the register's group
    // No entry due: nothing is rewritten, the lines stay where they are.
    size_t setAside = 9;
    ASSERT_TRUE(compactNow(nullptr, &setAside));
    EXPECT_EQ(setAside, 0u);
    EXPECT_EQ(test::readFile(std::string(kPath) + ".damaged"), "from before\n");

    appendDueEntry("2");
    std::string error;
    ASSERT_TRUE(compactNow(&error, &setAside)) << error;
    EXPECT_EQ(setAside, unreadable.size());
    std::string expected = "from before\n";
    for (const std::string& line : unreadable) expected += line + "\n";
    EXPECT_EQ(test::readFile(std::string(kPath) + ".damaged"), expected);
    EXPECT_EQ(test::readLines(kPath).size(), 1u);
    if (test::hasPosix()) {
        EXPECT_EQ(modeOf(kPath), 0640u);  // Windows has no such bits
    }
}

TEST_F(JournalTest, CompactionNeverUsesAFileItFindsAtAFixedName) {
    struct Case {
        const char* label;
        bool posixOnly;  // Windows has no FIFOs, and no symbolic links for ordinary users
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"a FIFO", true, [](const std::string& at) { ASSERT_TRUE(test::makeFifo(at)); }},
        {"a hard link to another file", false,
         [](const std::string& at) {
             test::writeFile("victim", "someone else's\n");
             std::filesystem::create_hard_link("victim", at);
         }},
        {"a symbolic link to another file", true,
         [](const std::string& at) {
             test::writeFile("victim", "someone else's\n");
             std::filesystem::create_symlink("victim", at);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.posixOnly && !test::hasPosix()) continue;
        std::filesystem::remove(kPath);
        std::filesystem::remove("victim");
        append(record("1", "sent"));
        appendDueEntry("2");
        // Where earlier versions wrote their temporary.
        const std::string planted = std::string(kPath) + ".compact";
        std::filesystem::remove(planted);
        c.plant(planted);
        const auto victimLinks = [] {
            std::error_code none;
            return std::filesystem::hard_link_count("victim", none);
        };
        const auto linksBefore = victimLinks();
        EXPECT_TRUE(finishesSoon([] { return compactNow(); }));
        EXPECT_EQ(test::readLines(kPath).size(), 1u);
        EXPECT_EQ(std::filesystem::hard_link_count(kPath), 1u);
        // The other file is neither written nor made the journal.
        EXPECT_EQ(victimLinks(), linksBefore);
        if (std::filesystem::exists("victim")) {
            EXPECT_EQ(test::readFile("victim"), "someone else's\n");
        }
        std::filesystem::remove(planted);
    }
}

TEST_F(JournalTest, ALockHeldElsewhereIsWaitedForOnlySoLong) {
    // The wait is real time, whatever the protocol clock's speed: this test waits it out.
    append(record("1", "sent"));
    const int holder = platform::openFile(kPath, platform::kRead);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(platform::lockFile(holder), 0);  // a register that hangs with the lock
    EXPECT_TRUE(finishesSoon(
        [] {
            Journal journal(kPath);
            Journal::Session s;
            std::string error;
            return !journal.open(s, error) && error.find("locked") != std::string::npos;
        },
        std::chrono::milliseconds(Journal::kLockWaitMs) + std::chrono::seconds(10)));
    platform::closeFile(holder);
    Journal journal(kPath);
    Journal::Session s;
    std::string error;
    EXPECT_TRUE(journal.open(s, error)) << error;
}

TEST_F(JournalTest, AJournalOthersCouldChangeIsRefused) {
    namespace fs = std::filesystem;
    struct Case {
        const char* label;
        std::function<void()> change;
        bool usable;
        bool posixOnly = false;  // permission bits: Windows has none
    };
    const Case cases[] = {
        {"mode 0600", [] {}, true},
        {"shared with the group", [] { fs::permissions(kPath, fs::perms(0660)); }, true, true},
        {"writable by every user", [] { fs::permissions(kPath, fs::perms(0606)); }, false, true},
        {"a further hard link", [] { fs::create_hard_link(kPath, "other-name.jsonl"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.posixOnly && !test::hasPosix()) continue;
        std::filesystem::remove(kPath);
        std::filesystem::remove("other-name.jsonl");
        append(record("1", "sent"));
        c.change();
        Journal journal(kPath);
        Journal::Session s;
        std::string error;
        EXPECT_EQ(journal.open(s, error), c.usable) << error;
        if (!c.usable) {
            EXPECT_NE(error.find(kPath), std::string::npos) << error;
        }
    }
}

TEST_F(JournalTest, ASettledEntryIsNotReopenedByALaterRecovery) {
    // What an older version wrote: Accepted, then a failed question about the same entry.
    JournalRecord end = record("7", "end");
    end.set("outcome", "Unknown");
    append(record("7", "sent"));
    append(end);
    for (const char* resolution : {"Unknown", "Accepted", "Unknown", "NotProcessed"}) {
        JournalRecord resolved = record("7", "resolved");
        resolved.set("resolution", resolution);
        append(resolved);
    }
    std::vector<JournalEntry> entries = entriesOf();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].pending());
    ASSERT_TRUE(entries[0].resolved.has_value());
    EXPECT_EQ(entries[0].resolved->get("resolution"), "Accepted");
}

TEST_F(JournalTest, CompactionKeepsAResultNobodyAcknowledged) {
    // Settled 100 days ago: past the retention, within the unacknowledged one.
    const std::string old = Journal::daysAgo(100);
    append(record("1", "sent", old));
    append(record("1", "end", old));
    append(record("1", "ack", old));  // booked: dropped
    append(record("2", "sent", old));
    append(record("2", "end", old));  // never booked: kept
    append(record("3", "sent", "2020-01-01T00:00:00.000Z"));
    append(record("3", "end", "2020-01-01T00:00:00.000Z"));  // past both: dropped
    Journal journal(kPath);
    Journal::Session s;
    std::string error;
    ASSERT_TRUE(journal.open(s, error));
    ASSERT_TRUE(s.compact(Journal::daysAgo(30), error, nullptr,
                          Journal::daysAgo(Journal::kUnacknowledgedDays)))
        << error;
    std::vector<JournalEntry> entries = entriesOf();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, "2");
    EXPECT_FALSE(entries[0].ack);
    EXPECT_FALSE(entries[0].pending());
}

TEST_F(JournalTest, ANewJournalIsPrivateAndALinkIsRefused) {
    VELQUIN_SKIP_WITHOUT_POSIX("permission bits and symbolic links");
    append(record("1", "sent"));
    EXPECT_EQ(std::filesystem::status(kPath).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(kPath, "link.jsonl");
    Journal journal("link.jsonl");
    Journal::Session s;
    std::string error;
    EXPECT_FALSE(journal.open(s, error));
    EXPECT_NE(error.find("link.jsonl"), std::string::npos);
}

// The folder's entry of a new file is durable only once the folder is synced: the first
// record written to the file syncs it, also when an earlier open made the file and wrote
// nothing (a register's start-up lists its journal before its first payment). Seen from
// the folder moved away between the open and the record, which fails only that sync.
TEST_F(JournalTest, TheFirstRecordInTheFileSyncsItsFolder) {
    VELQUIN_SKIP_WITHOUT_POSIX("a folder renamed while a file in it is open");
    struct Case {
        const char* what;
        std::function<void()> before;  // what the journal's file holds before the session
        bool syncsFolder;
    };
    const std::string path = "shop/journal.jsonl";
    auto openNothingElse = [&] {
        Journal::Session s;
        std::string error;
        ASSERT_TRUE(Journal(path).open(s, error)) << error;
    };
    auto appendOne = [&] {
        Journal::Session s;
        std::string error;
        ASSERT_TRUE(Journal(path).open(s, error)) << error;
        ASSERT_TRUE(s.append(record("1", "sent"), error)) << error;
    };
    const std::vector<Case> cases = {
        {"no file: this open makes it", [] {}, true},
        {"an empty file an earlier open made", openNothingElse, true},
        {"a file that holds a record", appendOne, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("shop");
        std::filesystem::remove_all("moved");
        std::filesystem::create_directory("shop");
        c.before();
        Journal::Session s;
        std::string error;
        ASSERT_TRUE(Journal(path).open(s, error)) << error;
        std::filesystem::rename("shop", "moved");
        EXPECT_EQ(s.append(record("2", "sent"), error), !c.syncsFolder);
        EXPECT_EQ(error.find("sync the folder of journal") != std::string::npos, c.syncsFolder)
            << error;
    }
}

}  // namespace
}  // namespace velquin
