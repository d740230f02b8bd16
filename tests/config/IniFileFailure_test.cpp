/*
 * Checks what IniFile writes do to the file system. A failed write must raise SettingsError with
 * an exact message and leave both the old bytes and the folder listing as they were; a successful
 * one must keep permission bits and symbolic links and leave no temporary file. The size cases
 * build files a few bytes under or over ini::MAX_TEXT, so that the length of the new value decides
 * on which side of the limit the result falls.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/IniFile.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"
#include "velquin/SettingsError.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class IniFileFailureTest : public test::InTempDir {
  protected:
    // Names in the working directory, to see that no temporary file stays behind.
    static std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator("."))
            names.push_back(e.path().filename().string());
        // directory_iterator promises no order, so listings taken before and after a write compare
        // equal only once sorted.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A block of comment lines that brings a file to exactly `size` bytes after "[S]\r\nA=1\r\n".
std::string fileOfSize(size_t size) {
    // These 10 bytes are the smallest size the function can build; below that the size_t
    // subtractions would wrap around.
    std::string text = "[S]\r\nA=1\r\n";
    // Each pass adds line + 2 bytes, at most 202, and needs 3 left for the shortest line, ";" with
    // CR LF. For 16 378 bytes, 81 full lines bring 10 to 16 372 and a last pass adds the missing
    // 6.
    while (text.size() + 3 <= size) {
        const size_t line = std::min<size_t>(size - text.size() - 2, 200);
        text += ";" + std::string(line - 1, 'x') + "\r\n";
    }
    // At most two bytes remain here, too few for a whole line, so bare semicolons fill them.
    text += std::string(size - text.size(), ';');
    return text;
}

struct FailureCase {
    const char* label;
    std::function<void()> setUp;
    std::string file;
    std::string value;
    std::string message;
};

TEST_F(IniFileFailureTest, FailedWriteRaisesAndLeavesTheFile) {
    // 16 378 bytes: "1" replaced by "1234567" adds 6 and gives 16 384, one more than the limit.
    const std::string big = fileOfSize(ini::MAX_TEXT - 5);
    // Emptying the value still leaves 16 482 bytes, so the write is refused even though it
    // shortens the text.
    const std::string huge = fileOfSize(ini::MAX_TEXT + 100);
    const FailureCase cases[] = {
        {"target is a folder", [] { fs::create_directory("settings.ini"); }, "settings.ini", "1",
         "opne  file ,errno=settings.ini" + std::to_string(EISDIR)},
        {"folder missing", [] {}, "nodir/settings.ini", "1",
         "opne  file ,errno=nodir/settings.ini" + std::to_string(ENOENT)},
        {"folder is a regular file", [] { writeFile("plain", "x"); }, "plain/settings.ini", "1",
         "opne  file ,errno=plain/settings.ini" + std::to_string(ENOTDIR)},
        {"result beyond the buffer", [&] { writeFile("settings.ini", big); }, "settings.ini",
         "1234567", "write  file ,errno=settings.ini" + std::to_string(EFBIG)},
        {"file already beyond the buffer", [&] { writeFile("settings.ini", huge); }, "settings.ini",
         "", "write  file ,errno=settings.ini" + std::to_string(EFBIG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share these names, and the first leaves a folder where later ones need a file.
        fs::remove_all("settings.ini");
        fs::remove_all("plain");
        c.setUp();
        const std::string before = fs::is_regular_file(c.file) ? readFile(c.file) : "";
        // Listed after setUp, so that only names added by the write itself make a difference.
        const auto namesBefore = entries();
        try {
            IniFile(c.file, "S").write("A", c.value);
            ADD_FAILURE() << "no error raised";
        } catch (const SettingsError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(entries(), namesBefore);
        if (fs::is_regular_file(c.file)) {
            EXPECT_EQ(readFile(c.file), before);
        }
    }
}

TEST_F(IniFileFailureTest, ResultOfExactlyTheBufferLimitIsWritten) {
    // "A=1" becomes "A=123": two more bytes make exactly 16 383.
    const std::string before = fileOfSize(ini::MAX_TEXT - 2);
    writeFile("settings.ini", before);
    EXPECT_TRUE(IniFile("settings.ini", "S").write("A", "123"));
    const std::string after = readFile("settings.ini");
    EXPECT_EQ(after.size(), ini::MAX_TEXT);
    EXPECT_EQ(after.substr(0, 15), "[S]\r\nA=123\r\n;xx");
    EXPECT_EQ(IniFile("settings.ini", "S").read("A", ""), "123");
}

TEST_F(IniFileFailureTest, SuccessfulWriteLeavesNoTemporaryFile) {
    IniFile ini("settings.ini", "S");
    ini.write("A", "1");
    ini.write("A", "2");
    EXPECT_EQ(entries(), std::vector<std::string>{"settings.ini"});
}

// The permission bits of a file, as stat gives them.
unsigned modeOf(const std::string& path) {
    // The mask keeps the set-id and sticky bits too, so one set by mistake would show.
    return static_cast<unsigned>(fs::status(path).permissions()) & 07777;
}

TEST_F(IniFileFailureTest, PermissionBitsOfAnExistingFileAreKept) {
    VELQUIN_SKIP_WITHOUT_POSIX("permission bits");
    writeFile("settings.ini", "[S]\r\nA=1\r\n");
    fs::permissions("settings.ini", fs::perms(0640));
    // 0640 is not what a new file gets under the usual umask, so a replacement that forgot the old
    // bits would be noticed.
    IniFile("settings.ini", "S").write("A", "2");
    EXPECT_EQ(modeOf("settings.ini"), 0640u);
}

TEST_F(IniFileFailureTest, NewFileGets0644UnderTheUmask) {
    VELQUIN_SKIP_WITHOUT_POSIX("a umask");
    // The mode is 0644 with the umask's bits removed: 077 leaves 0600, and 0 adds nothing beyond
    // 0644.
    const struct {
        unsigned umask;
        unsigned mode;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        // An existing file would keep its mode and hide the effect of the umask.
        fs::remove("settings.ini");
        // The umask belongs to the whole process, so it is put back before anything else is
        // created.
        const unsigned previous = test::setUmask(c.umask);
        IniFile("settings.ini", "S").write("A", "1");
        test::setUmask(previous);
        EXPECT_EQ(modeOf("settings.ini"), c.mode);
    }
}

TEST_F(IniFileFailureTest, WriteThroughASymbolicLinkKeepsTheLink) {
    VELQUIN_SKIP_WITHOUT_POSIX("symbolic links");
    fs::create_directory("real");
    writeFile("real/settings.ini", "[S]\r\nA=1\r\n");
    fs::create_symlink("real/settings.ini", "settings.ini");
    IniFile("settings.ini", "S").write("A", "2");
    // Renaming a new file onto the link's own name would turn the link into a plain file and leave
    // the real one unchanged.
    EXPECT_TRUE(fs::is_symlink("settings.ini"));
    EXPECT_EQ(readFile("real/settings.ini"), "[S]\r\nA=2\r\n");
}

}  // namespace
}  // namespace velquin
