// The transaction journal's file: what a crash at any byte leaves readable, the lock
// between processes, compaction and the ids.
#include "core/Journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace velquin {
namespace {

constexpr const char* kPath = "journal.jsonl";

// The detail text mixes a quote, a backslash, a raw line feed and a two-byte character, so each
// record built here also exercises escaping. If the line feed reached the file unescaped, one
// record would span two lines and the line count in the crash test would fail.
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

// Reads through a new Journal and session, so the result comes from the file and not from state
// left in a writer. It uses EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::vector<JournalEntry> entriesOf(const std::string& path = kPath) {
    Journal journal(path);
    Journal::Session s;
    std::string error;
    EXPECT_TRUE(journal.open(s, error)) << error;
    return s.entries();
}

// A failed ASSERT returns from this helper only; the calling test carries on with the failure
// recorded.
void append(const JournalRecord& r) {
    Journal journal(kPath);
    Journal::Session s;
    std::string error;
    ASSERT_TRUE(journal.open(s, error)) << error;
    ASSERT_TRUE(s.append(r, error)) << error;
}

class JournalTest : public test::InTempDir {};

TEST_F(JournalTest, RecordsSurviveTheRoundTripAndKeepTheirOrder) {
    JournalRecord r = record("1", "sent");
    std::optional<JournalRecord> back = JournalRecord::parse(r.toLine());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->members, r.members);
    EXPECT_TRUE(JournalRecord::parse(R"( { "a" : "b\u00e9\ud83d\ude00" } )").has_value());
    // In order: no text, an unclosed object, a value that is not a string, text after the object,
    // an unterminated string, and a raw line feed inside a string.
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
    // Holds the offset just past each line feed, so line k is complete in a file of cut bytes
    // exactly when lineEnds[k] <= cut.
    std::vector<size_t> lineEnds;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] == '\n') lineEnds.push_back(i + 1);
    }
    ASSERT_EQ(lineEnds.size(), 3u);
    // Both ends count: 0 is an empty file and whole.size() the untouched one. Rewriting the file
    // on each pass also discards the record with id 12 that the previous pass added.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        test::writeFile(kPath, whole.substr(0, cut));
        size_t complete = 0;
        while (complete < lineEnds.size() && lineEnds[complete] <= cut) ++complete;
        std::vector<JournalEntry> entries = entriesOf();
        // Ids 10, 10, 11 make two entries from three lines: one complete line gives entry 10
        // pending, two give the same entry with its end, and three add entry 11.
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
        // The ids are compared as text, where "9" sorts above "10", so a constant length is needed
        // for growing ids to compare as greater.
        EXPECT_EQ(id.size(), 14u);
        EXPECT_GT(id, last);
        ASSERT_TRUE(s.append(record(id, "sent"), error));
        last = id;
    }
}

TEST_F(JournalTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kEach = 100;
    // Both processes run the loop below and open the journal only after the fork, so they share no
    // session. On an error they just break: the missing records then show up in the final count.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "c" : "p";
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
            // The leading x keeps these ids out of the count. Only they are old and settled; the
            // numbered records are recent and have no end, so compaction must leave them alone.
            const std::string old = std::string("x") + who + std::to_string(i);
            s.append(record(old, "sent", "2020-01-01T00:00:00.000Z"), error);
            s.append(record(old, "end", "2020-01-01T00:00:00.000Z"), error);
            s.compact(Journal::daysAgo(1), error);
        }
    }
    // Leaves without running destructors or the rest of the test program, which belong to the
    // parent.
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    size_t numbered = 0;
    // Adds 1 for each id not starting with x. Records sharing an id form one entry, so a duplicate
    // id would lower the total just as a lost line would.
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
    // Built early but appended last, so the file holds sent, end, resolved for id 4.
    JournalRecord resolved = record("4", "resolved", old);
    append(record("4", "sent", old));
    JournalRecord end4 = record("4", "end", old);
    end4.set("outcome", "Unknown");
    append(end4);
    resolved.set("resolution", "NotProcessed");
    append(resolved);  // settled by recovery, old: dropped
    {
        // A torn last line with no line feed. The inner block closes the stream, so the bytes are
        // in the file before the journal is opened.
        std::ofstream torn(kPath, std::ios::app);
        torn << "{\"id\":\"5\",\"ev";
    }
    Journal journal(kPath);
    Journal::Session s;
    std::string error;
    ASSERT_TRUE(journal.open(s, error));
    ASSERT_TRUE(s.compact(Journal::daysAgo(30), error)) << error;
    // The compacting session is still in scope, so this also requires that the compacted journal
    // can be opened again at that point.
    std::vector<JournalEntry> entries = entriesOf();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, "2");
    EXPECT_TRUE(entries[0].pending());
    EXPECT_EQ(entries[1].id, "3");
    EXPECT_FALSE(std::filesystem::exists(std::string(kPath) + ".compact"));
}

TEST_F(JournalTest, ANewJournalIsPrivateAndALinkIsRefused) {
    append(record("1", "sent"));
    EXPECT_EQ(std::filesystem::status(kPath).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The link leads to a journal that was just written successfully, so the refusal must come
    // from the link and not from its target.
    std::filesystem::create_symlink(kPath, "link.jsonl");
    Journal journal("link.jsonl");
    Journal::Session s;
    std::string error;
    EXPECT_FALSE(journal.open(s, error));
    EXPECT_NE(error.find("link.jsonl"), std::string::npos);
}

}  // namespace
}  // namespace velquin
