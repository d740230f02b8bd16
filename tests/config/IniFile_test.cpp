/*
 * Pins down the settings file format through IniFile and the two functions read_profile_string and
 * load_ini_file. Tables give a file's bytes, one write or lookup, and the exact bytes or value
 * expected, so matching, insertion, line ends and size limits are fixed case by case. The write
 * and read tables depend on each other: where a new entry is put must be a place where a later
 * read finds it. Integer access goes through the same entries as text and adds its own conversion
 * rules.
 */
#include "config/IniFile.h"

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace velquin {
namespace {

using namespace std::string_literals;
using test::readFile;
using test::writeFile;

constexpr const char* kFile = "settings.ini";

class IniFileTest : public test::InTempDir {};

// One write into a file of known bytes. No file and an empty file are separate cases, hence the
// optional.
struct WriteCase {
    const char* label;
    std::optional<std::string> before;  // none: no file
    std::string section, key, value;
    std::string after;
};

// A write replaces the value of the first matching entry. Without one, the new entry goes into the
// last section of that name, after the white space that follows its header and before the first
// entry. Without the section, CR LF and a new header are appended: after a finished line this
// shows as a blank line, after "A=1" without a line end it merely ends that line. An empty text
// gets no such CR LF.
TEST_F(IniFileTest, WriteRewritesTheFileByteForByte) {
    // Line ends follow from the text being held with LF for CR LF and written back with CR LF. So
    // a plain LF comes out as CR LF, a lone CR is untouched, and CR CR LF becomes CR LF in memory
    // and CR CR LF again on disk. Texts with a NUL need the s suffix, since a bare literal would
    // be cut there when converted to std::string.
    const WriteCase cases[] = {
        {"file created from nothing", std::nullopt, "COMMUNICATE", "CommType", "TCP",
         "[COMMUNICATE]\r\nCommType=TCP\r\n"},
        {"empty file", "", "S", "A", "1", "[S]\r\nA=1\r\n"},
        {"value replaced in place", "[S]\r\nA=1\r\nB=2\r\nC=3\r\n", "S", "B", "xyz",
         "[S]\r\nA=1\r\nB=xyz\r\nC=3\r\n"},
        {"empty value", "[S]\r\nA=1\r\n", "S", "A", "", "[S]\r\nA=\r\n"},
        {"blanks around = make another key", "[S]\r\nTIMEOUT = 60000\r\n", "S", "TIMEOUT", "5",
         "[S]\r\nTIMEOUT=5\r\nTIMEOUT = 60000\r\n"},
        {"; line is a comment", "[S]\r\n;CommType=TCP\r\n", "S", "CommType", "UART",
         "[S]\r\nCommType=UART\r\n;CommType=TCP\r\n"},
        {"# is part of the key", "[S]\r\n#CommType=TCP\r\n", "S", "CommType", "UART",
         "[S]\r\nCommType=UART\r\n#CommType=TCP\r\n"},
        {"keys are case-sensitive", "[S]\r\ncommtype=TCP\r\n", "S", "CommType", "UART",
         "[S]\r\nCommType=UART\r\ncommtype=TCP\r\n"},
        {"key compared whole, not as prefix", "[S]\r\nIPX=1\r\n", "S", "IP", "2",
         "[S]\r\nIP=2\r\nIPX=1\r\n"},
        {"section compared whole, not as prefix", "[COMM]\r\nA=1\r\n", "COMMUNICATE", "A", "2",
         "[COMM]\r\nA=1\r\n\r\n[COMMUNICATE]\r\nA=2\r\n"},
        {"duplicate key: first replaced", "[S]\r\nIP=a\r\nIP=b\r\n", "S", "IP", "c",
         "[S]\r\nIP=c\r\nIP=b\r\n"},
        {"duplicate section searched in order", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n[S]\r\nB=3\r\n", "S",
         "B", "4", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n[S]\r\nB=4\r\n"},
        {"new key to the last duplicate section", "[S]\r\nA=1\r\n[S]\r\nB=2\r\n", "S", "C", "3",
         "[S]\r\nA=1\r\n[S]\r\nC=3\r\nB=2\r\n"},
        {"new key after header and blank lines", "[S]\r\n\r\n\r\nA=1\r\n", "S", "B", "2",
         "[S]\r\n\r\n\r\nB=2\r\nA=1\r\n"},
        {"new key into an empty section", "[S]\r\n[T]\r\nA=1\r\n", "S", "A", "2",
         "[S]\r\nA=2\r\n[T]\r\nA=1\r\n"},
        {"new key to a header at text end", "[S]", "S", "A", "1", "[S]A=1\r\n"},
        {"new key before an indented first entry", "[S]\r\n  A=1\r\n", "S", "B", "2",
         "[S]\r\n  B=2\r\nA=1\r\n"},
        {"new section appended", "[T]\r\nA=1\r\n", "S", "B", "2",
         "[T]\r\nA=1\r\n\r\n[S]\r\nB=2\r\n"},
        {"new section after text without line end", "[T]\r\nA=1", "S", "B", "2",
         "[T]\r\nA=1\r\n[S]\r\nB=2\r\n"},
        {"text before the first header is no section", "A=0\r\n", "S", "A", "1",
         "A=0\r\n\r\n[S]\r\nA=1\r\n"},
        {"malformed header names no section", "[S\r\nA=1\r\n", "S", "A", "2",
         "[S\r\nA=1\r\n\r\n[S]\r\nA=2\r\n"},
        {"malformed header ends the body before it", "[S]\r\nA=1\r\n[X\r\nB=2\r\n", "S", "B", "3",
         "[S]\r\nB=3\r\nA=1\r\n[X\r\nB=2\r\n"},
        {"LF line ends become CR LF", "[S]\nA=1\nB=2\n", "S", "B", "3", "[S]\r\nA=1\r\nB=3\r\n"},
        {"lone CR is a line end and stays", "[S]\rA=1\rB=2\r", "S", "B", "3", "[S]\rA=1\rB=3\r"},
        {"lone CR, new key", "[S]\rA=1\r", "S", "B", "2", "[S]\rB=2\r\nA=1\r"},
        {"CR CR LF stays", "[S]\r\r\nA=1\r\r\n", "S", "A", "2", "[S]\r\r\nA=2\r\r\n"},
        {"line end in value writes its first line", std::nullopt, "S", "K", "v1\r\nX=evil",
         "[S]\r\nK=v1\r\n"},
        {"line end in key writes its first line", "[S]\r\nK=1\r\n", "S", "K\nX", "2",
         "[S]\r\nK=2\r\n"},
        {"percent signs copied literally", "[S]\r\nA=1\r\nB=%s%n%d\r\n", "S", "C", "%x",
         "[S]\r\nC=%x\r\nA=1\r\nB=%s%n%d\r\n"},
        {"byte 0xFF and NUL are ordinary", "[S]\r\nA=\xff\0z\r\nB=2\r\n"s, "S", "B", "3",
         "[S]\r\nA=\xff\0z\r\nB=3\r\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, a case that expects no file would start from the previous case's result.
        std::filesystem::remove(kFile);
        if (c.before) writeFile(kFile, *c.before);
        IniFile ini(kFile, c.section);
        EXPECT_TRUE(ini.write(c.key, c.value));
        EXPECT_EQ(readFile(kFile), c.after);
    }
}

// The new entry takes over the first entry's indentation; both read back.
TEST_F(IniFileTest, NewKeyBeforeAnIndentedFirstEntryReadsBack) {
    writeFile(kFile, "[S]\r\n  A=1\r\n");
    IniFile ini(kFile, "S");
    ASSERT_TRUE(ini.write("B", "2"));
    // A is now a later entry, and those are matched with their indentation included, so it is
    // found only because it moved to the line start.
    EXPECT_EQ(ini.read("A", "none"), "1");
    EXPECT_EQ(ini.read("B", "none"), "2");
}

// One lookup. An empty value means the entry exists with nothing after "=", which differs from no
// value at all.
struct ReadCase {
    const char* label;
    std::optional<std::string> file;  // none: no file
    std::string section, key;
    std::optional<std::string> value;  // none: the default
};

// A line is split at its first "=", so "A=b=c" gives "b=c" and no key can contain "=". Keys match
// byte for byte, including a blank before "=". Sections of the same name are searched in turn
// until one has the key. A file over 16 383 bytes is still read, but only its beginning counts,
// whereas a write to such a file is refused.
TEST_F(IniFileTest, ReadFindsTheFirstMatchingEntry) {
    // Longer than the 4095-byte limit on a value but well inside the limit on the file, so only
    // the former cuts it.
    const std::string longValue(5000, 'x');
    const ReadCase cases[] = {
        {"missing file", std::nullopt, "S", "A", std::nullopt},
        {"plain entry", "[S]\r\nA=1\r\n", "S", "A", "1"},
        {"other section", "[T]\r\nA=1\r\n", "S", "A", std::nullopt},
        {"missing key", "[S]\r\nB=1\r\n", "S", "A", std::nullopt},
        {"blanks around =", "[S]\r\nTIMEOUT = 60000\r\n", "S", "TIMEOUT", std::nullopt},
        {"key with the blank", "[S]\r\nTIMEOUT = 60000\r\n", "S", "TIMEOUT ", " 60000"},
        {"comment", "[S]\r\n;CommType=TCP\r\n", "S", "CommType", std::nullopt},
        {"# key", "[S]\r\n#CommType=TCP\r\n", "S", "CommType", std::nullopt},
        {"# key read as such", "[S]\r\n#CommType=TCP\r\n", "S", "#CommType", "TCP"},
        {"case-sensitive key", "[S]\r\ncommtype=TCP\r\n", "S", "CommType", std::nullopt},
        {"case-sensitive section", "[s]\r\nA=1\r\n", "S", "A", std::nullopt},
        {"duplicate key", "[S]\r\nIP=a\r\nIP=b\r\n", "S", "IP", "a"},
        {"second duplicate section", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n[S]\r\nB=3\r\n", "S", "B", "3"},
        {"empty value", "[S]\r\nLOGDAYS=\r\n", "S", "LOGDAYS", ""},
        {"= inside value", "[S]\r\nA=b=c\r\n", "S", "A", "b=c"},
        {"line beginning with =", "[S]\r\n=A=1\r\n", "S", "=A", std::nullopt},
        {"LF line ends", "[S]\nA=1\nB=2\n", "S", "B", "2"},
        {"lone CR line ends", "[S]\rA=1\rB=2", "S", "B", "2"},
        {"blanks after the header", "[S]   \r\n\r\nA=1", "S", "A", "1"},
        {"entry on the header line", "[S]A=1\r\n", "S", "A", "1"},
        {"first entry's indentation skipped", "[S]\r\n  A=1\r\n", "S", "A", "1"},
        {"later entry's indentation kept", "[S]\r\nA=1\r\n  B=2\r\n", "S", "B", std::nullopt},
        {"header needs the line start", "[T]\r\n [S]\r\nA=1\r\n", "S", "A", std::nullopt},
        {"text before the first header", "A=1\r\n[S]\r\n", "S", "A", std::nullopt},
        {"malformed header", "[S\r\nA=1\r\n", "S", "A", std::nullopt},
        // Never cut short at a NUL: "x" would be another value; the value's user refuses it.
        {"a NUL inside is kept", "[S]\r\nA=x\0y\r\n"s, "S", "A", "x\0y"s},
        {"byte 0xFF does not end the file", "[S]\r\nA=\xff\r\nB=2\r\n", "S", "B", "2"},
        {"value cut to 4095 bytes", "[S]\r\nA=" + longValue + "\r\n", "S", "A",
         longValue.substr(0, 4095)},
        {"entry inside the first 16383 bytes", "[S]\r\nA=1\r\n" + std::string(20000, ';'), "S", "A",
         "1"},
        {"entry beyond the first 16383 bytes", "[S]\r\n;" + std::string(16400, 'x') + "\r\nA=1\r\n",
         "S", "A", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(kFile);
        if (c.file) writeFile(kFile, *c.file);
        IniFile ini(kFile, c.section);
        // find tells a missing entry from an empty one; read puts the default in place of a
        // missing one only. "dflt" is no case's value, so the two cannot be confused.
        EXPECT_EQ(ini.find(c.key), c.value);
        EXPECT_EQ(ini.read(c.key, "dflt"), c.value.value_or("dflt"));
    }
}

// An entry that exists but has no leading number gives 0; the default 77 is for a missing key
// alone. Numbers outside the int32_t range stop at its ends: 2147483648, one too many, reads as
// INT32_MAX. With 30 blanks the digit is the 31st byte and still counts.
TEST_F(IniFileTest, IntegerReadConvertsTheLeadingDigits) {
    const struct {
        std::optional<std::string> value;  // none: no such key
        int32_t expected;
    } cases[] = {
        {"2", 2},
        {"2x", 2},
        {"x", 0},
        {"", 0},
        {"  -15", -15},
        {"+7", 7},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        // Only the first 31 bytes count: 31 blanks hide the digits.
        {std::string(31, ' ') + "9", 0},
        {std::string(30, ' ') + "9", 9},
        {std::nullopt, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<no key>"));
        // The missing-key case still has the section, so the default comes from the key's absence
        // and not from the file's.
        writeFile(kFile, c.value ? "[LOGSETTING]\r\nLOGLEVEL=" + *c.value + "\r\n"
                                 : "[LOGSETTING]\r\nOTHER=1\r\n");
        EXPECT_EQ(IniFile(kFile, "LOGSETTING").read("LOGLEVEL", 77), c.expected);
    }
}

TEST_F(IniFileTest, IntegerReadOfAMissingFileGivesTheDefault) {
    EXPECT_EQ(IniFile("nothing.ini", "S").read("A", -3), -3);
}

TEST_F(IniFileTest, IntegerWriteIsSignedDecimal) {
    IniFile ini(kFile, "S");
    ini.write("MIN", INT32_MIN);
    ini.write("ZERO", 0);
    ini.write("NEG", -5);
    // Each new key goes directly after the header, so the entries stand in reverse order of
    // writing.
    EXPECT_EQ(readFile(kFile), "[S]\r\nNEG=-5\r\nZERO=0\r\nMIN=-2147483648\r\n");
    // INT32_MIN has no positive counterpart in int32_t, so it checks both directions of the
    // conversion at their hardest value.
    EXPECT_EQ(ini.read("MIN", 1), INT32_MIN);
}

// The size includes the terminating NUL: 4 bytes hold three characters. The result tells whether
// the entry was found, 1 even when its value was cut, and 0 when the default was copied, which is
// cut in the same way.
TEST_F(IniFileTest, ReadProfileStringCutsToTheBuffer) {
    writeFile(kFile, "[S]\r\nA=abcdef\r\n");
    char value[4];
    EXPECT_EQ(read_profile_string("S", "A", value, sizeof value, "zz", kFile), 1);
    EXPECT_STREQ(value, "abc");
    EXPECT_EQ(read_profile_string("S", "B", value, sizeof value, "defaults", kFile), 0);
    EXPECT_STREQ(value, "def");
}

TEST_F(IniFileTest, LoadReportsAMissingFileWithSizeZero) {
    // Both outputs start with other contents, to show that a missing file resets them instead of
    // leaving old data.
    std::string buf = "old";
    int size = 5;
    EXPECT_EQ(load_ini_file("nothing.ini", buf, &size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buf, "");
    writeFile(kFile, "[S]\r\nA=1\r\n");
    EXPECT_EQ(load_ini_file(kFile, buf, &size), 1);
    EXPECT_EQ(buf, "[S]\nA=1\n");
    // The size is that of the converted text: 10 bytes on disk lose two CRs and make 8.
    EXPECT_EQ(size, 8);
}

}  // namespace
}  // namespace velquin
