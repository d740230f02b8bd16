#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/LogFile.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::InTempDir;
using test::readFile;
using test::writeFile;

// Holds the exclusive lock on a file the way another writer would (its own open file).
class OtherWriter {
  public:
    // An flock lock belongs to the open file, not the process, so this descriptor conflicts with
    // the writer's own even within one process. The file is created if missing. If the lock is
    // already taken, the descriptor is closed and holds() returns false, which tests must check
    // first.
    explicit OtherWriter(const std::string& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640)) {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) release();
    }
    ~OtherWriter() { release(); }
    bool holds() const { return m_fd >= 0; }
    // Closing the only descriptor drops the lock. Setting it to -1 makes a second call harmless,
    // which matters because a test may release early and the destructor releases again.
    void release() {
        if (m_fd >= 0) ::close(m_fd);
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
    // A fixed mask makes the result independent of the caller's environment: 022 removes no bit
    // from 0640. The mask is process-wide, so it is put back right after the call.
    mode_t previous = ::umask(022);
    EXPECT_EQ(appendLogRecord("new.txt", "r\r\n"), LogAppendResult::Written);
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(::stat("new.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(LogAppend, LockedFileIsRetriedAfterAPause) {
    OtherWriter other("log.txt");
    ASSERT_TRUE(other.holds());
    int pauses = 0;
    LogAppendLimits limits;
    // Releasing inside the hook places the unlock exactly between the first failed attempt and the
    // next, so precisely one pause is expected.
    limits.beforePause = [&] {
        ++pauses;
        other.release();  // the other writer finishes while this one waits
    };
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
    EXPECT_GE(pauses, 1);
    EXPECT_EQ(readFile("log.txt"), "kept\r\n");
}

TEST_F(LogAppend, GivesUpOnAFileThatCannotBeOpened) {
    std::filesystem::create_directory("dir");
    // Two ways to fail: the parent folder is missing, or the path is a directory, which cannot be
    // opened for writing.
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
    // The writer must not create missing folders.
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

TEST_F(LogAppend, FifoDoesNotBlock) {
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    // These limits only bound the retries between attempts. An open that blocked on the fifo would
    // never get as far as checking them.
    LogAppendLimits limits;
    limits.retryMs = 1;
    limits.unopenableGiveUpMs = 20;
    // No reader: the open fails at once instead of waiting for one.
    EXPECT_EQ(appendLogRecord("fifo", "r\r\n", limits), LogAppendResult::GaveUpUnopenable);
}

}  // namespace
}  // namespace velquin
