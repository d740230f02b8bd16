/*
 * Drives appendLogRecord, logFilePart and writeDayClosedRecord, nearly all against real files, and
 * checks both the returned result and what is left on disk. Each append test sets up a state of
 * the folder (a lock, a link, a full part), appends one or more records under a LogAppendLimits
 * and reads the files back. Short retry and give-up times keep the refused cases quick, and the
 * beforePause hook counts the waits or changes the state between two attempts. OtherWriter
 * supplies the competing lock. File names are relative, so the tests depend on the InTempDir
 * fixture for where they land.
 */
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "log/LogFile.h"
#include "platform/Files.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"

namespace velquin {
namespace {

using test::InTempDir;
using test::readFile;
using test::writeFile;

// Holds the exclusive lock on a file the way another writer would (its own open file).
class OtherWriter {
  public:
    // Creates the file if it is missing, so a test can lock a log that has no content yet. A
    // failed open or a failed lock both end with a negative descriptor, which is why tests assert
    // holds() before they rely on the lock.
    explicit OtherWriter(const std::string& path)
        : m_fd(platform::openFile(path, platform::kWrite | platform::kCreate, 0640)) {
        if (m_fd >= 0 && platform::lockFile(m_fd) != 0) release();
    }
    ~OtherWriter() { release(); }
    bool holds() const { return m_fd >= 0; }
    // Closing the descriptor is what gives up the lock; there is no separate unlock. Resetting
    // m_fd makes a second call do nothing, which is needed because a test may release early and
    // the destructor calls this again.
    void release() {
        if (m_fd >= 0) platform::closeFile(m_fd);
        m_fd = -1;
    }

  private:
    int m_fd;
};

class LogAppend : public InTempDir {};

TEST_F(LogAppend, FreeFileIsWrittenAtOnceWithoutPause) {
    writeFile("log.txt", "old\r\n");
    int pauses = 0;
    LogAppendLimits limits;
    limits.beforePause = [&] { ++pauses; };
    EXPECT_EQ(appendLogRecord("log.txt", "new\r\n", limits), LogAppendResult::Written);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(readFile("log.txt"), "old\r\nnew\r\n");
}

TEST_F(LogAppend, MissingFileIsCreatedOwnerAndGroupOnly) {
    VELQUIN_SKIP_WITHOUT_POSIX("permission bits and a umask");
    // Under this mask a file requested with 0666 would end up as 0644, so the 0640 expected below
    // shows that others get no read access. The mask belongs to the whole process and has to be
    // put back for later tests.
    const unsigned previous = test::setUmask(022);
    EXPECT_EQ(appendLogRecord("new.txt", "r\r\n"), LogAppendResult::Written);
    test::setUmask(previous);
    EXPECT_EQ(static_cast<unsigned>(std::filesystem::status("new.txt").permissions()) & 0777,
              0640u);
}

TEST_F(LogAppend, LockedFileIsRetriedAfterAPause) {
    OtherWriter other("log.txt");
    ASSERT_TRUE(other.holds());
    int pauses = 0;
    LogAppendLimits limits;
    limits.beforePause = [&] {
        ++pauses;
        other.release();  // the other writer finishes while this one waits
    };
    // The lock is dropped inside the hook, so the sequence does not depend on timing: the first
    // attempt meets the lock, one pause follows, and the next attempt writes.
    EXPECT_EQ(appendLogRecord("log.txt", "after\r\n", limits), LogAppendResult::Written);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(readFile("log.txt"), "after\r\n");
}

TEST_F(LogAppend, GivesUpOnAFileLockedTooLong) {
    writeFile("log.txt", "kept\r\n");
    OtherWriter other("log.txt");
    ASSERT_TRUE(other.holds());
    int pauses = 0;
    LogAppendLimits limits;
    limits.retryMs = 1;
    limits.lockedGiveUpMs = 20;
    limits.beforePause = [&] { ++pauses; };
    EXPECT_EQ(appendLogRecord("log.txt", "dropped\r\n", limits), LogAppendResult::GaveUpLocked);
    // Only a lower bound, because how many 1 ms pauses fit into 20 ms depends on the scheduler.
    EXPECT_GE(pauses, 1);
    EXPECT_EQ(readFile("log.txt"), "kept\r\n");
}

TEST_F(LogAppend, GivesUpOnAFileThatCannotBeOpened) {
    std::filesystem::create_directory("dir");
    const char* const rows[] = {"no-such-folder/log.txt", "dir"};
    for (const char* path : rows) {
        SCOPED_TRACE(path);
        int pauses = 0;
        LogAppendLimits limits;
        limits.retryMs = 1;
        limits.unopenableGiveUpMs = 20;
        limits.beforePause = [&] { ++pauses; };
        EXPECT_EQ(appendLogRecord(path, "r\r\n", limits), LogAppendResult::GaveUpUnopenable);
        EXPECT_GE(pauses, 1);
    }
    // The writer reports a missing parent folder but does not create it.
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

TEST_F(LogAppend, FifoDoesNotBlock) {
    VELQUIN_SKIP_WITHOUT_POSIX("a FIFO");
    ASSERT_TRUE(test::makeFifo("fifo"));
    LogAppendLimits limits;
    limits.retryMs = 1;
    limits.unopenableGiveUpMs = 20;
    // No reader: the open fails at once instead of waiting for one.
    EXPECT_EQ(appendLogRecord("fifo", "r\r\n", limits), LogAppendResult::GaveUpUnopenable);
}

TEST(LogFilePart, NumberGoesBeforeTheExtensionOfTheFileName) {
    EXPECT_EQ(logFilePart("POSLog20261224.txt", 0), "POSLog20261224.txt");
    EXPECT_EQ(logFilePart("POSLog20261224.txt", 1), "POSLog20261224_1.txt");
    // The dot in "log.d" belongs to a folder. The file name itself has no extension, so the number
    // goes at its very end.
    EXPECT_EQ(logFilePart("/var/log.d/trace20261224", 12), "/var/log.d/trace20261224_12");
    EXPECT_EQ(logFilePart("dir/a.b/x20261224.log", 2), "dir/a.b/x20261224_2.log");
}

// Whoever can create names in the log folder must not be able to lead the writer into
// another file: a symbolic link, a second hard link or a special file is refused and the
// file it points to is left exactly as it was.
TEST_F(LogAppend, LinksAndSpecialFilesAsTheLogAreRefused) {
    writeFile("victim", "precious\n");
    struct Row {
        const char* label;
        bool symbolic;  // Windows lets no ordinary user make symbolic links
        std::function<void()> plant;
    };
    const Row rows[] = {
        {"symbolic link", true, [] { std::filesystem::create_symlink("victim", "log.txt"); }},
        {"dangling symbolic link", true,
         [] { std::filesystem::create_symlink("absent", "log.txt"); }},
        {"hard link", false, [] { std::filesystem::create_hard_link("victim", "log.txt"); }},
        {"directory", false, [] { std::filesystem::create_directory("log.txt"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        if (row.symbolic && !test::hasPosix()) continue;
        row.plant();
        LogAppendLimits limits;
        limits.retryMs = 1;
        limits.unopenableGiveUpMs = 5;
        EXPECT_EQ(appendLogRecord("log.txt", "r\r\n", limits), LogAppendResult::GaveUpUnopenable);
        EXPECT_EQ(readFile("victim"), "precious\n");
        EXPECT_FALSE(std::filesystem::exists("absent"));
        // Removes the planted name, not the target of a link, so "victim" survives and the next
        // row can plant its own "log.txt".
        std::filesystem::remove("log.txt");
    }
}

// An over-long file reached through a link is neither emptied nor continued: the record is
// refused before the length is looked at.
TEST_F(LogAppend, FullFileBehindALinkIsNeverTouched) {
    VELQUIN_SKIP_WITHOUT_POSIX("symbolic links");
    writeFile("victim", "");
    std::filesystem::resize_file("victim", LOG_FILE_LIMIT + 1);
    std::filesystem::create_symlink("victim", "log.txt");
    LogAppendLimits limits;
    limits.unopenableGiveUpMs = 0;
    EXPECT_EQ(appendLogRecord("log.txt", "r\r\n", limits), LogAppendResult::GaveUpUnopenable);
    EXPECT_EQ(std::filesystem::file_size("victim"), static_cast<uintmax_t>(LOG_FILE_LIMIT + 1));
    // If the length were checked first, the writer would take the log for a full part and go on to
    // log_1.txt.
    EXPECT_FALSE(std::filesystem::exists("log_1.txt"));
}

// The refusal of links concerns the log file's own name; a link used as its folder is allowed.
TEST_F(LogAppend, SymlinkedLogFolderIsFollowed) {
    VELQUIN_SKIP_WITHOUT_POSIX("symbolic links");
    std::filesystem::create_directory("real");
    std::filesystem::create_directory_symlink("real", "logs");
    EXPECT_EQ(appendLogRecord("logs/log.txt", "r\r\n"), LogAppendResult::Written);
    EXPECT_EQ(readFile("real/log.txt"), "r\r\n");
}

TEST_F(LogAppend, FullPartsAreSkippedAndThePartWrittenIsReported) {
    for (const char* full : {"log.txt", "log_1.txt"}) {
        writeFile(full, "");
        std::filesystem::resize_file(full, LOG_FILE_LIMIT + 1);
    }
    int part = 0;
    EXPECT_EQ(appendLogRecord("log.txt", "r\r\n", {}, &part), LogAppendResult::Written);
    // Parts 0 and 1 are each one byte over the limit, so the record lands in part 2, and the
    // caller learns that number through the pointer.
    EXPECT_EQ(part, 2);
    EXPECT_EQ(readFile("log_2.txt"), "r\r\n");
    EXPECT_EQ(std::filesystem::file_size("log.txt"), static_cast<uintmax_t>(LOG_FILE_LIMIT + 1));
}

// The writers without a file of their own (packers, unpackers) meet the same bound.
TEST_F(LogAppend, AFullDayTakesNoRecordAndIsClosedOnce) {
    LogAppendLimits limits;
    // Four bytes per part and two parts. "first" with its line end is 7 bytes, yet an empty part
    // accepts it, since the length already there is what counts. That fills log.txt, "second"
    // fills log_1.txt, and "third" finds no part left.
    limits.day = {4, 2};
    int part = 0;
    EXPECT_EQ(appendLogRecord("log.txt", "first\r\n", limits, &part), LogAppendResult::Written);
    EXPECT_EQ(appendLogRecord("log.txt", "second\r\n", limits, &part), LogAppendResult::Written);
    EXPECT_EQ(part, 1);
    EXPECT_EQ(appendLogRecord("log.txt", "third\r\n", limits, &part), LogAppendResult::DayFull);
    part = 0;  // a writer that starts at the first part finds the same
    EXPECT_EQ(appendLogRecord("log.txt", "third\r\n", limits, &part), LogAppendResult::DayFull);
    EXPECT_EQ(readFile("log.txt"), "first\r\n");
    EXPECT_EQ(readFile("log_1.txt"), "second\r\n");
    // The closing record goes into the part after the last permitted one, here log_2.txt. The
    // second call returns false and leaves that file unchanged, so the day carries a single
    // closing note.
    EXPECT_TRUE(writeDayClosedRecord("log.txt", limits.day, "closed\r\n"));
    EXPECT_FALSE(writeDayClosedRecord("log.txt", limits.day, "closed again\r\n"));
    EXPECT_EQ(readFile("log_2.txt"), "closed\r\n");
}

}  // namespace
}  // namespace velquin
