/*
 * Sends signatures through unpackPayment and checks what reaches the disk: the signature text
 * unchanged, a PNG beside it, the name reported in the response and the error records in the log.
 * Some tests unpack a whole reply built by unpackSigned. Others call saveSig directly, whose name
 * argument goes in as the wanted base name and comes back as the name really used, or empty on
 * failure. Relative paths such as img/receipt are resolved in the working directory, so files left
 * by one step decide the names of the next. The day's log is shared in the same way: a test clears
 * it with takeRecords before the step whose records it compares.
 */
#include "signature/SignatureFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/common.h"
#include "payment/unpackPayment.h"
#include "support/PictureDecode.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::readFile;
using test::writeFile;

// The separator as a string, so that it can be joined to the fields of a reply with +.
const std::string US(1, common::US);
// Two points joined by a stroke: a picture of 23 x 21 pixels.
const std::string kSignature = "10,10^12,10^0,65535^";

// Texts of the error records of one source so far.
std::vector<std::string> recordsOf(const std::string& source) {
    // A line counts when it holds "ERROR:[", the source and a hyphen; the hyphen keeps out sources
    // whose names merely begin with the same letters.
    std::vector<std::string> texts;
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        if (line.find("ERROR:[" + source + "-") == std::string::npos) continue;
        // The text starts 4 characters after the mark, which is the length of "} : ". A line
        // without the mark is returned whole, so an unexpected format shows up in the comparison
        // instead of vanishing.
        const size_t at = line.find("} : ");
        texts.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    return texts;
}

// The unpacker's error records so far; clears the log for the next row.
std::vector<std::string> takeRecords() {
    // The records are copied before the log is deleted. The deletion drops the records of every
    // source, not just the ones returned, and it is no error when there is no log.
    std::vector<std::string> texts = recordsOf("unpackPayment");
    fs::remove(test::todaysLogFile());
    return texts;
}

// Names in folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    // A directory iterator gives its entries in no fixed order, so without the sort the
    // comparisons with literal lists would depend on the file system. Subfolders are listed by
    // name but not entered.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Width and height of a PNG file; 0 x 0 when it is none.
std::pair<int, int> pngSize(const fs::path& file) {
    // rfind with position 0 tests only for a prefix. Both a wrong start and a picture that does
    // not decode give 0 x 0, so one comparison of the size also proves that the file is a readable
    // PNG.
    const std::string bytes = readFile(file);
    if (bytes.rfind("\x89PNG", 0) != 0) return {0, 0};
    const auto picture = test::decodePicture(bytes);
    if (!picture) return {0, 0};
    return {picture->width, picture->height};
}

class SignatureFileTest : public test::InTempDir {
  protected:
    // Filled by the unpack call; the tests read the reported name and the other fields from here
    // afterwards.
    std::unique_ptr<PaymentResponse> response;

    // A T01 reply whose trace group is refNum, -, timestamp and whose additional group
    // carries the signature.
    int32_t unpackSigned(const std::string& timestamp, const std::string& refNum,
                         const std::string& path, const std::string& signature = kSignature) {
        // Positions matter: the trace group is item 8 and the additional group item 12, counted
        // from 0. The doubled separator in the trace group leaves its middle field empty. TABLE=4
        // gives the additional group a second entry, whose result shows that the signature does
        // not disturb its neighbours.
        std::vector<std::string> items = {"T01",
                                          "1.40",
                                          "000000",
                                          "OK",
                                          "",
                                          "01",
                                          "",
                                          "",
                                          refNum + US + US + timestamp,
                                          "",
                                          "",
                                          "",
                                          "TABLE=4" + US + "SIGNDATA=" + signature};
        return unpackPayment().unpack(1, items, response, 1, path);
    }
};

TEST_F(SignatureFileTest, DefaultFolderIsCreatedAndTakenNamesGetEndings) {
    ASSERT_FALSE(fs::exists("img"));
    const std::vector<std::string> expected = {"img/receipt/S_0012", "img/receipt/S_0012_0",
                                               "img/receipt/S_0012_1"};
    // Each round asks for the same base name and leaves its files in place, so the second finds
    // S_0012 taken and gets _0, and the third gets _1.
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(unpackSigned("S", "12", ""), 0);
        // With an empty path the reported name includes the default folder; with a given folder it
        // is the bare file name.
        EXPECT_EQ(response->SigFileName, name);
        EXPECT_EQ(response->ExtData, "<TableNum>4</TableNum>");  // no element for the signature
        EXPECT_EQ(readFile(name), kSignature);
        EXPECT_EQ(pngSize(name + ".PNG"), std::make_pair(23, 21));
    }
    EXPECT_EQ(namesIn("img/receipt"),
              (std::vector<std::string>{"S_0012", "S_0012.PNG", "S_0012_0", "S_0012_0.PNG",
                                        "S_0012_1", "S_0012_1.PNG"}));
    EXPECT_TRUE(takeRecords().empty());
}

TEST_F(SignatureFileTest, GivenFolderReportsTheBareName) {
    fs::create_directory("sigs");
    ASSERT_EQ(unpackSigned("S", "12", "sigs"), 0);
    EXPECT_EQ(response->SigFileName, "S_0012");
    EXPECT_EQ(readFile("sigs/S_0012"), kSignature);
    EXPECT_EQ(pngSize("sigs/S_0012.PNG"), std::make_pair(23, 21));
    EXPECT_FALSE(fs::exists("img"));

    // A trailing separator gives the same file names.
    ASSERT_EQ(unpackSigned("S", "12", "sigs/"), 0);
    // The ending _0 also proves that the same folder was searched: S_0012 from the first call was
    // found there.
    EXPECT_EQ(response->SigFileName, "S_0012_0");
    EXPECT_EQ(readFile("sigs/S_0012_0"), kSignature);
}

TEST_F(SignatureFileTest, RemovedFolderIsLoggedAndTheUnpackSucceeds) {
    fs::create_directory("gone");
    fs::remove("gone");
    // Clears the log so that the comparison below sees the records of this unpack alone.
    takeRecords();
    ASSERT_EQ(unpackSigned("S", "12", "gone"), 0);
    EXPECT_EQ(response->SigFileName, "");  // nothing was written: no name
    EXPECT_EQ(response->RefNum, "12");
    EXPECT_EQ(response->ExtData, "<TableNum>4</TableNum>");
    // Two levels report the failure: saveSig logs the invalid path and returns -995, then the
    // unpack logs that code and carries on. A direct call of saveSig leaves only the first record.
    EXPECT_EQ(takeRecords(),
              (std::vector<std::string>{"The sig save path invalid", "save sig error = -995"}));
    // A folder given by the caller is not created, unlike the default one.
    EXPECT_FALSE(fs::exists("gone"));
}

// The literal is split after the BOM because a hex escape takes in every hex digit that follows
// it: "\xBF1" would be read as one escape.
TEST_F(SignatureFileTest, FileContentIsByteForByte) {
    // UTF-8 text (as the reply's bytes arrive), a CR LF, a BOM-like start: all kept.
    const std::string signature =
        "\xEF\xBB\xBF"
        "1,1^2,2^\r\n\xC3\xA9^";
    ASSERT_EQ(unpackSigned("S", "1", "", signature), 0);
    EXPECT_EQ(readFile("img/receipt/S_0001"), signature);
}

// The texts are std::string rather than const char* so that a row can hold a NUL in the middle.
struct NameCase {
    const char* label;
    std::string timestamp;
    std::string refNum;
    std::string file;  // in img/receipt
};

// The name is the timestamp, an underscore and RefNum, an integer being padded to four digits with
// its sign in front. Other characters than plain letters, digits, dots, hyphens and underscores
// become underscores byte by byte, so "Größe" gets four. Leading dots go last: "../../etc/x" with
// 5 becomes "../../etc/x_0005", then ".._.._etc_x_0005", then "_.._etc_x_0005".
TEST_F(SignatureFileTest, BaseNameFromTimestampAndRefNum) {
    const std::vector<NameCase> cases = {
        {"four digits", "20240102", "12", "20240102_0012"},
        {"zero", "T", "0", "T_0000"},
        {"five digits in full", "T", "12345", "T_12345"},
        {"leading zeros and blanks", "T", " 0042 ", "T_0042"},
        {"negative", "T", "-7", "T_-0007"},
        {"beyond 32 bits", "T", "12345678901", "T_12345678901"},
        {"no integer: used as it stands", "T", "AB12", "T_AB12"},
        {"empty RefNum", "T", "", "T_"},
        {"empty Timestamp", "", "3", "_0003"},
        {"separators in the Timestamp", "2024/01/02 10:11", "5", "2024_01_02_10_11_0005"},
        {"traversal in the Timestamp", "../../etc/x", "5", "_.._etc_x_0005"},
        {"traversal in RefNum", "T", "../../../tmp/x", "T_.._.._.._tmp_x"},
        {"absolute path", "/tmp/x", "1", "_tmp_x_0001"},
        {"hidden file", ".profile", "1", "profile_0001"},
        {"dots only", "..", "", "_"},
        {"NUL and controls", "a\0b\n"s, "1", "a_b__0001"},
        {"non-ASCII", "Größe", "1", "Gr____e_0001"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Starting without the folder lets the listing below demand exactly two files, with none
        // left from the row before.
        fs::remove_all("img");
        ASSERT_EQ(unpackSigned(c.timestamp, c.refNum, ""), 0);
        EXPECT_EQ(response->SigFileName, "img/receipt/" + c.file);
        EXPECT_EQ(namesIn("img/receipt"), (std::vector<std::string>{c.file, c.file + ".PNG"}));
    }
    // Nothing landed outside the working directory's own folders.
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"img"}));
}

// A name with nothing left after its leading dots becomes "signature"; dots further in are kept.
// The last row fixes the order of the steps: the dot goes before the cut to kMaxBaseName, since
// cutting first would leave one character too few.
TEST_F(SignatureFileTest, SafeBaseName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "signature"},
        {".", "signature"},
        {"...", "signature"},
        {"..a", "a"},
        {"a..b", "a..b"},
        {"-x_y.z", "-x_y.z"},
        {"a\\b", "a_b"},
        {std::string(300, 'n'), std::string(sigfile::kMaxBaseName, 'n')},
        {"." + std::string(300, 'n'), std::string(sigfile::kMaxBaseName, 'n')},
    };
    for (const auto& [name, safe] : cases) {
        // Cut to 20 characters so that the rows of 300 do not flood a failure message.
        SCOPED_TRACE(name.substr(0, 20));
        EXPECT_EQ(sigfile::safeBaseName(name), safe);
    }
}

TEST_F(SignatureFileTest, NeverWritesOverAnExistingFile) {
    fs::create_directory("sigs");
    fs::create_directory("outside");
    writeFile("sigs/S", "old");
    // Only the picture's name is taken here, while sigs/T itself is free. The pair must share one
    // base name, so T is passed over as well.
    writeFile("sigs/T.PNG", "picture of another file");
    // The link U leads here, its relative target being resolved from sigs. Writing through the
    // link would change this text.
    writeFile("outside/target", "keep");
    // Windows lets no ordinary user make symbolic links: U is left out there.
    if (test::hasPosix()) fs::create_symlink("../outside/target", "sigs/U");
    fs::create_directory("sigs/V");

    struct Case {
        std::string base;
        std::string reported;
    };
    for (const Case& c :
         std::vector<Case>{{"S", "S_0"}, {"T", "T_0"}, {"U", "U_0"}, {"V", "V_0"}}) {
        SCOPED_TRACE(c.base);
        if (c.base == "U" && !test::hasPosix()) continue;
        // A copy, because saveSig overwrites its argument with the name it used.
        std::string name = c.base;
        ASSERT_EQ(unpackPayment::saveSig("sigs", kSignature, name), 0);
        EXPECT_EQ(name, c.reported);
        EXPECT_EQ(readFile("sigs/" + c.reported), kSignature);
    }
    EXPECT_EQ(readFile("sigs/S"), "old");
    EXPECT_EQ(readFile("sigs/T.PNG"), "picture of another file");
    EXPECT_EQ(readFile("outside/target"), "keep");
    // The link must still be a link, not a file put in its place. Where none was made the path
    // does not exist, and is_symlink then gives false.
    EXPECT_EQ(fs::is_symlink("sigs/U"), test::hasPosix());
}

// Once every numbered ending is taken, a further name of time and random digits is used:
// the reply never reports an earlier transaction's file as its own.
TEST_F(SignatureFileTest, EveryNumberedEndingTakenGivesAFurtherUniqueName) {
    fs::create_directory("sigs");
    writeFile("sigs/S", "");
    // Together with S itself this takes each name from S_0 up to the last numbered one,
    // kMaxEndings - 1.
    for (int32_t i = 0; i < sigfile::kMaxEndings; ++i) writeFile("sigs/S_" + std::to_string(i), "");
    takeRecords();
    std::set<std::string> names;
    // The rounds can fall within the same second, so the 14 digits of time may be equal and the 8
    // hex digits must tell the names apart.
    for (int round = 0; round < 3; ++round) {
        std::string name = "S";
        ASSERT_EQ(unpackPayment::saveSig("sigs", kSignature, name), 0);
        EXPECT_TRUE(std::regex_match(name, std::regex("S_[0-9]{14}_[0-9a-f]{8}"))) << name;
        EXPECT_EQ(readFile("sigs/" + name), kSignature);
        EXPECT_TRUE(fs::exists("sigs/" + name + ".PNG"));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(takeRecords(), std::vector<std::string>{});
    EXPECT_EQ(readFile("sigs/S_" + std::to_string(sigfile::kMaxEndings - 1)), "");
}

TEST_F(SignatureFileTest, DefaultFolderThatCannotBeMade) {
    for (const std::string blocker : {"img", "img/receipt"}) {
        SCOPED_TRACE(blocker);
        // Also removes the plain file named img that the first round leaves behind.
        fs::remove_all("img");
        if (blocker != "img") fs::create_directory("img");
        writeFile(blocker, "a file, not a folder");
        takeRecords();
        std::string name = "S_0012";
        EXPECT_EQ(unpackPayment::saveSig("", kSignature, name), -995);
        // The wanted name must not survive a failure, or the caller would report a file that was
        // never written.
        EXPECT_EQ(name, "");
        EXPECT_EQ(takeRecords(), std::vector<std::string>{"The sig save path invalid"});
        EXPECT_EQ(readFile(blocker), "a file, not a folder");
    }
}

TEST_F(SignatureFileTest, FileThatCannotBeCreatedReportsNoName) {
    VELQUIN_SKIP_WITHOUT_POSIX("a folder path of 3900 bytes (PATH_MAX)");
    // A folder whose path is usable but leaves no room for the file name (PATH_MAX): the
    // folder passes, creating the file fails with a reason other than "exists".
    std::string folder = "f";
    while (folder.size() < 3900) folder += "/" + std::string(199, 'd');
    // The loop stops at 4001 bytes: the first letter and 20 steps of 200, as 3801 is still below
    // 3900. On Linux that fits a PATH_MAX of 4096, and parts of 199 bytes stay within the usual
    // limit of 255 for one name.
    fs::create_directories(folder);
    ASSERT_TRUE(fs::is_directory(folder));
    const std::string base(sigfile::kMaxBaseName, 'S');
    takeRecords();
    std::string name = base;
    EXPECT_EQ(unpackPayment::saveSig(folder, kSignature, name), -995);
    EXPECT_EQ(name, "");
    EXPECT_EQ(takeRecords(), std::vector<std::string>{"The sig save path invalid"});
    EXPECT_TRUE(fs::is_empty(folder));
}

// The picture is a convenience: when it cannot be made the signature file still counts.
TEST_F(SignatureFileTest, PictureThatCannotBeMadeKeepsTheFile) {
    struct Case {
        const char* label;
        std::string signature;
        std::string record;
    };
    // Text without a complete element and empty text fail with the same code, -4; a picture that
    // would span 20000 points has its own, -5.
    const std::vector<Case> cases = {
        {"no element at all", "10,10", "save sig picture error = -4"},
        {"empty signature", "", "save sig picture error = -4"},
        {"too large", "0,0^20000,0^0,65535^", "save sig picture error = -5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all("img");
        takeRecords();
        ASSERT_EQ(unpackSigned("S", "1", "", c.signature), 0);
        EXPECT_EQ(response->SigFileName, "img/receipt/S_0001");
        EXPECT_EQ(readFile("img/receipt/S_0001"), c.signature);
        EXPECT_FALSE(fs::exists("img/receipt/S_0001.PNG"));
        // Must come before takeRecords, which deletes the log with the records of this source too.
        EXPECT_FALSE(recordsOf("ManageRequest").empty());  // the conversion says why
        EXPECT_EQ(takeRecords(), std::vector<std::string>{c.record});
    }
}

TEST_F(SignatureFileTest, EverySignatureOfAReplyIsSaved) {
    // unpackSigned adds TABLE=4 to each reply; this list has signatures alone, so ExtData must
    // come out empty. Both signatures share the base name S_0007, and the second therefore gets
    // the ending _0.
    std::vector<std::string> items = {"T01",
                                      "1.40",
                                      "000000",
                                      "OK",
                                      "",
                                      "01",
                                      "",
                                      "",
                                      "7" + US + US + "S",
                                      "",
                                      "",
                                      "",
                                      "SIGNDATA=1,1^" + US + "SIGNDATA=2,2^"};
    ASSERT_EQ(unpackPayment().unpack(1, items, response, 1, ""), 0);
    EXPECT_EQ(response->SigFileName, "img/receipt/S_0007_0");  // the last one saved
    EXPECT_EQ(readFile("img/receipt/S_0007"), "1,1^");
    EXPECT_EQ(readFile("img/receipt/S_0007_0"), "2,2^");
    EXPECT_EQ(response->ExtData, "");
}

}  // namespace
}  // namespace velquin
