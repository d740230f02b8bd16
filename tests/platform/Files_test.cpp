#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/ReadFull.h"
#include "core/UniqueFd.h"
#include "core/WriteAll.h"
#include "support/TempDir.h"

// The file seam as the log, the journal and the settings rely on it, written against the
// seam alone so that the same cases run on every system the library is built for.

namespace velquin {
namespace {

namespace fs = std::filesystem;
using namespace platform;

class FilesTest : public test::InTempDir {};

int openOrFail(const std::string& path, unsigned flags) {
    const int fd = openFile(path, flags);
    EXPECT_GE(fd, 0) << path << ": " << std::generic_category().message(errno);
    return fd;
}

std::string readAll(int fd, size_t size = 64) {
    std::string text(size, '\0');
    const std::ptrdiff_t n = readAt(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// The lock keeps out every other descriptor, also of this process, and nothing else: a
// writer that does not lock (the log's kept file) still appends while it is held, which a
// lock on the file's bytes would forbid where locks are mandatory (Windows).
TEST_F(FilesTest, TheLockKeepsOutOtherLockersButNotWriters) {
    UniqueFd first(openOrFail("log.txt", kWrite | kAppend | kCreate));
    UniqueFd second(openOrFail("log.txt", kWrite | kAppend | kCreate));
    UniqueFd writer(openOrFail("log.txt", kWrite | kAppend | kCreate));
    ASSERT_EQ(lockFile(first.get()), 0);
    EXPECT_EQ(lockFile(second.get()), EWOULDBLOCK);
    EXPECT_TRUE(writeAll(writer.get(), "while locked\n"));
    unlockFile(first.get());
    EXPECT_EQ(lockFile(second.get()), 0);
    EXPECT_EQ(test::readFile("log.txt"), "while locked\n");
}

// Writes in append mode go to the end whatever was read where before, so the records of
// several writers follow each other whole.
TEST_F(FilesTest, AppendedWritesGoToTheEndAndPositionalReadsLeaveThemThere) {
    UniqueFd a(openOrFail("journal", kRead | kWrite | kAppend | kCreate));
    UniqueFd b(openOrFail("journal", kWrite | kAppend | kCreate));
    ASSERT_TRUE(writeAll(a.get(), "one\n"));
    ASSERT_TRUE(writeAll(b.get(), "two\n"));
    char first = 0;
    EXPECT_EQ(readAt(a.get(), &first, 1, 0), 1);
    EXPECT_EQ(first, 'o');
    ASSERT_TRUE(writeAll(a.get(), "three\n"));
    EXPECT_EQ(readAll(a.get()), "one\ntwo\nthree\n");
    char beyond = 0;
    EXPECT_EQ(readAt(a.get(), &beyond, 1, 1000), 0);  // past the end: nothing, no error
    FileInfo info;
    ASSERT_EQ(fileInfo(a.get(), info), 0);
    EXPECT_EQ(info.size, 14);
}

// The journal's compaction renames over the journal while its session holds it open, and
// every settings save renames over the previous file.
TEST_F(FilesTest, RenameReplacesAFileAlsoWhileItIsOpen) {
    test::writeFile("settings.ini", "old");
    ASSERT_EQ(renameOver("missing", "settings.ini"), ENOENT);
    UniqueFd held(openOrFail("settings.ini", kRead | kWrite | kAppend));
    test::writeFile("new.tmp", "new");
    ASSERT_EQ(renameOver("new.tmp", "settings.ini"), 0);
    EXPECT_EQ(test::readFile("settings.ini"), "new");
    EXPECT_FALSE(fs::exists("new.tmp"));
    EXPECT_EQ(readAll(held.get()), "old");  // the holder keeps the file it opened
    test::writeFile("newer.tmp", "newer");
    ASSERT_EQ(renameOver("newer.tmp", "settings.ini"), 0);  // and again: it is no one-off
    EXPECT_EQ(test::readFile("settings.ini"), "newer");
    // A folder is never replaced by a file (a picture written to a folder's name).
    fs::create_directory("folder");
    test::writeFile("pic.tmp", "png");
    EXPECT_EQ(renameOver("pic.tmp", "folder"), EISDIR);
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_EQ(test::readFile("pic.tmp"), "png");
}

TEST_F(FilesTest, InfoTellsFilesApartAndNamesWhatAPathIs) {
    test::writeFile("a", "12345");
    test::writeFile("b", "");
    fs::create_directory("folder");
    UniqueFd a(openOrFail("a", kRead));
    FileInfo byPath, byFd, other;
    ASSERT_EQ(pathInfo("a", byPath), 0);
    ASSERT_EQ(fileInfo(a.get(), byFd), 0);
    ASSERT_EQ(pathInfo("b", other), 0);
    EXPECT_EQ(byPath.type, FileType::Regular);
    EXPECT_EQ(byPath.size, 5);
    EXPECT_EQ(byPath.links, 1u);
    EXPECT_EQ(byPath.id, byFd.id);
    EXPECT_EQ(byPath.modified, byFd.modified);
    EXPECT_NE(byPath.id, other.id);
    FileInfo folder;
    ASSERT_EQ(pathInfo("folder", folder), 0);
    EXPECT_EQ(folder.type, FileType::Directory);
    EXPECT_EQ(pathInfo("missing", folder), ENOENT);
    EXPECT_EQ(pathInfo("missing/a", folder), ENOENT);
    EXPECT_EQ(pathInfo("a/x", folder), ENOTDIR);  // a file where a folder should be
    EXPECT_EQ(openFile("a/x", kWrite | kCreate), -1);
    EXPECT_EQ(errno, ENOTDIR);
}

TEST_F(FilesTest, CreatingExclusivelyNeverOpensWhatIsThere) {
    UniqueFd made(openOrFail("sig.txt", kWrite | kCreate | kExclusive));
    EXPECT_EQ(openFile("sig.txt", kWrite | kCreate | kExclusive), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(openFile("missing", kRead), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(made.close(), 0);
    EXPECT_EQ(removeFile("sig.txt"), 0);
    EXPECT_EQ(removeFile("sig.txt"), ENOENT);
}

// A rewrite in place writes at offsets and cuts the file to the new length.
TEST_F(FilesTest, PositionalWritesAndTruncation) {
    test::writeFile("f", "abcdefgh");
    UniqueFd fd(openOrFail("f", kWrite));
    EXPECT_EQ(writeAt(fd.get(), "XY", 2, 3), 2);
    EXPECT_EQ(truncateFile(fd.get(), 6), 0);
    EXPECT_EQ(syncFile(fd.get()), 0);
    EXPECT_EQ(fd.close(), 0);
    EXPECT_EQ(test::readFile("f"), "abcXYf");
}

// Names are UTF-8 on every system: what one call makes under a name the others find under
// the same bytes.
TEST_F(FilesTest, NamesAreUtf8) {
    const std::string name = "Kasse-\xc3\xa4\xe2\x82\xac.txt";  // "Kasse-ä€.txt"
    UniqueFd fd(openOrFail(name, kWrite | kCreate | kExclusive));
    ASSERT_TRUE(writeAll(fd.get(), "x"));
    FileInfo info;
    ASSERT_EQ(pathInfo(name, info), 0);
    EXPECT_EQ(info.size, 1);
    bool listed = false;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        listed = listed || entry.path().filename().string() == name;
    EXPECT_TRUE(listed);
}

// A symbolic link where the log or journal is opened with kNoFollow is refused, and seen as
// a link by pathInfo that does not follow it.
TEST_F(FilesTest, NoFollowRefusesALinkAsTheName) {
    test::writeFile("target", "t");
    std::error_code ec;
    fs::create_symlink("target", "link", ec);
    if (ec) GTEST_SKIP() << "this system makes no symbolic links here: " << ec.message();
    EXPECT_EQ(openFile("link", kWrite | kAppend | kNoFollow), -1);
    EXPECT_EQ(errno, ELOOP);
    FileInfo info;
    ASSERT_EQ(pathInfo("link", info, false), 0);
    EXPECT_EQ(info.type, FileType::Link);
    ASSERT_EQ(pathInfo("link", info), 0);
    EXPECT_EQ(info.type, FileType::Regular);
}

// What a device name leads to is no file; on Windows it is not even opened, so that a
// settings or log name such as "COM1" never makes a device act.
TEST_F(FilesTest, ADeviceIsNoFile) {
    const bool windows = isSeparator('\\');
    const std::string device = windows ? "NUL" : "/dev/null";
    FileInfo info;
    ASSERT_EQ(pathInfo(device, info), 0);
    EXPECT_EQ(info.type, FileType::Other);
    if (!windows) return;
    for (const char* name : {"NUL", "COM1", "\\\\.\\COM5"}) {
        EXPECT_EQ(openFile(name, kWrite | kAppend | kCreate), -1) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
}

TEST(PathSeparators, SlashSeparatesEverywhere) {
    EXPECT_TRUE(isSeparator('/'));
    EXPECT_EQ(lastSeparator("a/b/c.txt"), 3u);
    EXPECT_EQ(lastSeparator("c.txt"), std::string_view::npos);
    EXPECT_TRUE(isAbsolute("/var/log"));
    EXPECT_FALSE(isAbsolute("log/day.txt"));
    EXPECT_FALSE(isAbsolute(""));
    if (!isSeparator('\\')) return;
    // Where "\" separates too (Windows), both count and a drive's root is absolute.
    EXPECT_EQ(lastSeparator("C:\\pos\\img/sig.png"), 10u);
    EXPECT_EQ(lastSeparator("C:\\pos/img\\sig.png"), 10u);
    EXPECT_TRUE(isAbsolute("C:\\pos"));
    EXPECT_TRUE(isAbsolute("c:/pos"));
    EXPECT_TRUE(isAbsolute("\\\\server\\share"));
    EXPECT_FALSE(isAbsolute("C:pos"));
}

}  // namespace
}  // namespace velquin
