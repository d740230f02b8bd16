#include "core/FileHead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/TestSystem.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

class FileHeadTest : public test::InTempDir {};

struct HeadCase {
    const char* label;
    std::string path;
    size_t limit;
    int error;
    size_t bytes;  // bytes read on success
    bool truncated;
};

// Everything that is not a regular file is refused before any read: a FIFO would block the
// open (the call would never return), /dev/zero would be read until memory ran out.
TEST_F(FileHeadTest, ReadsRegularFilesUpToTheLimitAndRefusesEverythingElse) {
    test::writeFile("small", "abc");
    test::writeFile("big", std::string(300 * 1024, 'x'));  // beyond the first read
    fs::create_directory("folder");
    // Windows has no FIFOs (its devices are the "/dev" rows' Windows names, elsewhere).
    const bool fifos = test::makeFifo("fifo");
    if (fifos) fs::create_symlink("fifo", "link-to-fifo");
    ASSERT_EQ(fifos, test::hasPosix());
    const std::vector<HeadCase> cases = {
        {"small file", "small", 100, 0, 3, false},
        {"exactly the limit", "small", 3, 0, 3, false},
        {"one byte beyond the limit", "small", 2, 0, 2, true},
        {"empty limit", "small", 0, 0, 0, true},
        {"a file larger than the first read", "big", 1 << 20, 0, 300 * 1024, false},
        {"a large file cut at the limit", "big", 100 * 1024, 0, 100 * 1024, true},
        {"missing", "missing", 100, ENOENT, 0, false},
        {"a folder", "folder", 100, EISDIR, 0, false},
        {"a FIFO", "fifo", 100, kNotRegular, 0, false},
        {"a link to a FIFO", "link-to-fifo", 100, kNotRegular, 0, false},
        {"an endless device", "/dev/zero", 100, kNotRegular, 0, false},
        {"a terminal device", "/dev/tty", 100, kNotRegular, 0, false},
        // "small" would be read if the name were cut at the NUL byte.
        {"a NUL byte in the name", std::string("small\0x", 7), 100, ENOENT, 0, false},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.path.rfind("/dev/", 0) == 0 && !fs::exists(c.path)) continue;
        if (c.path.find("fifo") != std::string::npos && !fifos) continue;
        FileHead head;
        head.bytes = "earlier";
        ASSERT_EQ(readFileHead(c.path, c.limit, head), c.error);
        EXPECT_EQ(head.bytes.size(), c.bytes);
        EXPECT_EQ(head.truncated, c.truncated);
    }
}

TEST_F(FileHeadTest, GivesTheFilesPermissionBits) {
    VELQUIN_SKIP_WITHOUT_POSIX("permission bits");
    test::writeFile("file", "x");
    fs::permissions("file", fs::perms(0640));
    FileHead head;
    ASSERT_EQ(readFileHead("file", 10, head), 0);
    EXPECT_EQ(head.mode, 0640u);
    EXPECT_EQ(head.bytes, "x");
}

// A cache of what a file says (the TLS links' CA file) keeps the version with it: a file
// rewritten in place or replaced under the same name has another.
TEST_F(FileHeadTest, TellsOneVersionOfAFileFromAnother) {
    test::writeFile("file", "one");
    FileHead first;
    ASSERT_EQ(readFileHead("file", 10, first), 0);
    FileHead again;
    ASSERT_EQ(readFileHead("file", 10, again), 0);
    EXPECT_EQ(again.version, first.version);

    test::writeFile("file", "other");
    FileHead rewritten;
    ASSERT_EQ(readFileHead("file", 10, rewritten), 0);
    EXPECT_NE(rewritten.version, first.version);

    test::writeFile("new", "one");
    fs::rename("new", "file");
    FileHead replaced;
    ASSERT_EQ(readFileHead("file", 10, replaced), 0);
    EXPECT_NE(replaced.version, rewritten.version);
}

}  // namespace
}  // namespace velquin
