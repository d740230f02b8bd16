/*
 * Checks the text conversion that NIniFile puts around INI access: callers use UTF-8, the file
 * holds Windows-1252. The tests set Section before reading or writing, then compare raw file bytes
 * or the text read back. The type of the second argument selects the text or the integer form of
 * Read and Write.
 */
#include "config/NIniFile.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "velquin/SettingsError.h"

namespace velquin {
namespace {

using test::readFile;
using test::writeFile;

class NIniFileTest : public test::InTempDir {};

TEST_F(NIniFileTest, TextIsStoredAsWindows1252) {
    // A character outside Windows-1252 is stored as "?" and cannot be recovered. The euro literals
    // are split because a hex escape would otherwise take in the following digit 5.
    const struct {
        const char* label;
        std::string text;   // UTF-8
        std::string bytes;  // in the file
        std::string back;   // read again
    } cases[] = {
        {"ASCII", "TCP", "TCP", "TCP"},
        {"Latin-1 letter", "caf\xc3\xa9", "caf\xe9", "caf\xc3\xa9"},
        {"euro sign",
         "\xe2\x82\xac"
         "5",
         "\x80"
         "5",
         "\xe2\x82\xac"
         "5"},
        {"not representable", "\xe4\xb8\xad", "?", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove("x.ini");
        NIniFile ini("x.ini");
        ini.Section = "S";
        ini.Write("K", c.text);
        EXPECT_EQ(readFile("x.ini"), "[S]\r\nK=" + c.bytes + "\r\n");
        EXPECT_EQ(ini.Read("K", ""), c.back);
    }
}

TEST_F(NIniFileTest, SectionAndKeyAreConvertedToo) {
    // Raw Windows-1252 bytes, so the lookups succeed only if section and key are converted before
    // the search.
    writeFile("x.ini", "[R\xe9sum\xe9]\r\nCl\xe9=1\r\n");
    NIniFile ini("x.ini");
    ini.Section = "R\xc3\xa9sum\xc3\xa9";
    EXPECT_EQ(ini.Read("Cl\xc3\xa9", 0), 1);
    EXPECT_EQ(ini.Read("Cl\xc3\xa9", ""), "1");
}

TEST_F(NIniFileTest, MissingKeyGivesTheDefaultUnchanged) {
    NIniFile ini("x.ini");
    ini.Section = "S";
    // This character would turn into "?" if converted, so getting it back shows the default
    // bypasses the conversion.
    EXPECT_EQ(ini.Read("K", "\xe4\xb8\xad"), "\xe4\xb8\xad");
    EXPECT_EQ(ini.Read("K", 42), 42);
    writeFile("x.ini", "[S]\r\nOTHER=1\r\n");
    EXPECT_EQ(ini.Read("K", "d"), "d");
    EXPECT_EQ(ini.Read("K", -1), -1);
}

TEST_F(NIniFileTest, IntegerRoundTrip) {
    NIniFile ini("x.ini");
    ini.Section = "S";
    ini.Write("N", 30);
    // The second write replaces the first, leaving a single N.
    ini.Write("N", -4);
    EXPECT_EQ(readFile("x.ini"), "[S]\r\nN=-4\r\n");
    EXPECT_EQ(ini.Read("N", 0), -4);
}

TEST_F(NIniFileTest, FailedWriteReachesTheCaller) {
    // The folder does not exist, so both forms of Write must raise the error.
    NIniFile ini("missing/x.ini");
    ini.Section = "S";
    EXPECT_THROW(ini.Write("K", "v"), SettingsError);
    EXPECT_THROW(ini.Write("K", 1), SettingsError);
}

}  // namespace
}  // namespace velquin
