// Replacing a file's content: the journal's way (never in place) next to the settings'.
#include "config/FileReplace.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"
#include "support/TestSystem.h"

namespace velquin::ini {
namespace {

class FileReplaceTest : public test::InTempDir {};

TEST_F(FileReplaceTest, NeverInPlaceFailsWhereOnlyWritingInPlaceWouldWork) {
    struct Case {
        InPlace inPlace;
        ReplaceResult::Stage stage;
        const char* text;  // what both names hold afterwards
    };
    const Case cases[] = {
        {InPlace::Allowed, ReplaceResult::Done, "new\n"},
        {InPlace::Never, ReplaceResult::OpenFailed, "old\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inPlace == InPlace::Never ? "never" : "allowed");
        std::filesystem::remove("a");
        std::filesystem::remove("b");
        test::writeFile("a", "old\n");
        std::filesystem::create_hard_link("a", "b");  // a new file would split the names
        const ReplaceResult r = replaceFile("a", "new\n", 0600u, c.inPlace);
        EXPECT_EQ(r.stage, c.stage);
        if (c.inPlace == InPlace::Never) {
            EXPECT_EQ(r.error, EMLINK);
        }
        EXPECT_EQ(test::readFile("a"), c.text);
        EXPECT_EQ(test::readFile("b"), c.text);
    }
    // A file of one name is replaced atomically either way, keeping the mode asked for.
    test::writeFile("c", "old\n");
    EXPECT_EQ(replaceFile("c", "new\n", 0640u, InPlace::Never).stage, ReplaceResult::Done);
    EXPECT_EQ(test::readFile("c"), "new\n");
    if (test::hasPosix()) {  // Windows keeps the rights the folder gives
        EXPECT_EQ(static_cast<unsigned>(std::filesystem::status("c").permissions()) & 0777, 0640u);
    }
}

}  // namespace
}  // namespace velquin::ini
