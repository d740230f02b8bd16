/*
 * Checks how checkFolder sorts a path into usable, invalid, missing or not writable, and which
 * normalized path it hands back. LogManagement::verifyPath is held to the same table, reduced to 0
 * or -1. Deciding on writability involves a probe in the folder, so the remaining tests make sure
 * it neither leaves names behind nor disturbs what is already there.
 */
#include "config/PathCheck.h"

#include <climits>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"
#include "velquin/LogManagement.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::readFile;
using test::writeFile;

class PathCheckTest : public test::InTempDir {};

// Gives the result as text, so that a failed comparison prints a name. A new enumerator needs a
// case here, or it shows as "?".
const char* name(FolderCheck c) {
    switch (c) {
        case FolderCheck::Usable:
            return "Usable";
        case FolderCheck::Invalid:
            return "Invalid";
        case FolderCheck::Missing:
            return "Missing";
        case FolderCheck::NotWritable:
            return "NotWritable";
    }
    return "?";
}

TEST_F(PathCheckTest, ClassifiesFolders) {
    fs::create_directories("logs/deep");
    writeFile("plain.txt", "x");
    const struct {
        const char* label;
        // A std::string, because the NUL case must arrive whole: cut at the NUL it would be
        // "logs", which is usable.
        std::string path;
        FolderCheck expected;
        std::string normalized;
    } cases[] = {
        {"empty", "", FolderCheck::Usable, ""},
        {"existing folder", "logs", FolderCheck::Usable, "logs"},
        {"trailing slash", "logs/", FolderCheck::Usable, "logs/"},
        {"nested folder", "logs/deep", FolderCheck::Usable, "logs/deep"},
        {"working directory", ".", FolderCheck::Usable, "."},
        {"missing folder", "nothere", FolderCheck::Missing, "nothere"},
        {"regular file", "plain.txt", FolderCheck::Missing, "plain.txt"},
        {"below a regular file", "plain.txt/sub", FolderCheck::Missing, "plain.txt/sub"},
        // A folder named "C:" on POSIX, the root of drive C: on Windows.
        {"bare drive", "C:", test::hasPosix() ? FolderCheck::Missing : FolderCheck::Usable, "C:\\"},
        {"NUL byte", "logs\0x"s, FolderCheck::Invalid, "logs\0x"s},
        {"longer than the system's calls take", std::string(platform::maxPathLength() + 10, 'a'),
         FolderCheck::Invalid, std::string(platform::maxPathLength() + 10, 'a')},
        // procfs refuses to create regular files, even for root.
        {"folder refusing new files", "/proc/self", FolderCheck::NotWritable, "/proc/self"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A value no case expects, so a result that left the output unwritten would fail, for
        // invalid paths too.
        std::string normalized = "unset";
        EXPECT_STREQ(name(checkFolder(c.path, &normalized)), name(c.expected));
        EXPECT_EQ(normalized, c.normalized);
        // Just one of the four results counts as success; the reason for a refusal is lost here.
        EXPECT_EQ(LogManagement::verifyPath(c.path), c.expected == FolderCheck::Usable ? 0 : -1);
    }
    // The probes leave nothing behind.
    EXPECT_FALSE(fs::exists("logs/1"));
    // The "." case probes the working directory itself, so a leftover would appear here.
    EXPECT_FALSE(fs::exists("1"));
}

TEST_F(PathCheckTest, ProbeNeverTouchesExistingFiles) {
    fs::create_directory("logs");
    writeFile("logs/1", "keep me");
    writeFile("logs/1_2", "and me");
    EXPECT_EQ(checkFolder("logs"), FolderCheck::Usable);
    EXPECT_EQ(readFile("logs/1"), "keep me");
    EXPECT_EQ(readFile("logs/1_2"), "and me");
    size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("logs")) ++count;
    // The count also catches a leftover under some other name.
    EXPECT_EQ(count, 2u);
}

// A folder holding the probe's name must not make its parent count as not writable, nor be
// removed.
TEST_F(PathCheckTest, AFolderNamedLikeTheProbeIsSkipped) {
    fs::create_directories("logs/1");
    EXPECT_EQ(checkFolder("logs"), FolderCheck::Usable);
    EXPECT_TRUE(fs::is_directory("logs/1"));
}

}  // namespace
}  // namespace velquin
