#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "signature/SignaturePicture.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"
#include "velquin/ManageRequest.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Two points, then the pair 0,65535, which acts as a marker. Counted as a point, its Y would break
// the 10000 pixel limit and the conversion would give -5.
const std::string kStroke = "10,10^12,10^0,65535^";
// The hex escape ends before P, which is no hex digit, so this is four bytes, matching the
// substr(0, 4) calls below.
const std::string kPng = "\x89PNG";

// Texts of the conversion's error records so far; clears the log for the next row.
std::vector<std::string> takeRecords() {
    std::vector<std::string> texts;
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        if (line.find("ERROR:[ManageRequest-") == std::string::npos) continue;
        EXPECT_NE(line.find("] Velquin::ManageRequest::ConvertSigToPic ["), std::string::npos)
            << line;
        const size_t at = line.find("} : ");
        // Four is the length of the separator. A line without it is kept whole, so the caller's
        // comparison fails and shows it.
        texts.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    fs::remove(test::todaysLogFile());
    return texts;
}

// Names left behind in the working directory besides the log and the given files.
std::vector<std::string> strayFiles(const std::vector<std::string>& expected) {
    std::vector<std::string> stray;
    // Not recursive: a folder counts as one name, and what lies inside it is not looked at.
    for (const auto& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name == test::todaysLogFile().string()) continue;
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
            stray.push_back(name);
        }
    }
    return stray;
}

class ConvertSigToPic : public test::InTempDir {};

// One conversion call. The result -1 stands both for an empty signature path and for a file that
// cannot be opened, so the records are needed to tell them apart. An empty list demands that
// nothing was recorded.
struct ResultCase {
    const char* label;
    std::optional<std::string> sigText;  // content of "sig"; none: no such file
    std::string sigpath;
    std::string type;
    std::string outfile;
    int32_t result;
    std::vector<std::string> records;
};

TEST_F(ConvertSigToPic, EveryResultCodeWithItsRecord) {
    // Made once for the whole table; rows use it as a signature path that cannot be opened and as
    // an output that cannot be written.
    fs::create_directory("folder");
    // Rows with two faults fix the order of the checks: signature path, output path, opening the
    // file, drawing, then the format. With x5,7 and type gif, the element records therefore come
    // before the format record.
    const std::vector<ResultCase> cases = {
        {"written", kStroke, "sig", "png", "out", 0, {}},
        {"sigpath empty", kStroke, "", "png", "out", -1, {"sig file path is empty"}},
        {"both empty: sigpath tested first",
         kStroke,
         "",
         "png",
         "",
         -1,
         {"sig file path is empty"}},
        {"outfile empty", kStroke, "sig", "png", "", -2, {"out file path is empty"}},
        {"outfile tested before the file is opened",
         std::nullopt,
         "sig",
         "png",
         "",
         -2,
         {"out file path is empty"}},
        {"missing signature file", std::nullopt, "sig", "png", "out", -1, {"Open sig file error"}},
        {"signature path is a folder",
         kStroke,
         "folder",
         "png",
         "out",
         -1,
         {"Open sig file error"}},
        {"jpeg is not a type", kStroke, "sig", "jpeg", "out", -3, {"Formate Error"}},
        {"gif is not a type", kStroke, "sig", "gif", "out", -3, {"Formate Error"}},
        {"type is not trimmed", kStroke, "sig", "png ", "out", -3, {"Formate Error"}},
        {"format tested after drawing: bad elements first",
         "x5,7^",
         "sig",
         "gif",
         "out",
         -3,
         {"bad sig element \"x5,7\": X is not a number",
          "bad sig element \"x5,7\": X is not a number", "Formate Error"}},
        {"no caret at all", "10,10", "sig", "png", "out", -4, {"sig file has no element"}},
        {"empty file", "", "sig", "png", "out", -4, {"sig file has no element"}},
        {"byte order mark only",
         "\xEF\xBB\xBF",
         "sig",
         "png",
         "out",
         -4,
         {"sig file has no element"}},
        {"picture too wide",
         "0,0^0,0^9980,0^",
         "sig",
         "png",
         "out",
         -5,
         {"sig picture too large: 10001 x 21 pixels, at most 10000 each side"}},
        {"missing folder of the output",
         kStroke,
         "sig",
         "png",
         "nofolder/out",
         -6,
         {"Write pic file error: nofolder/out: No such file or directory"}},
        {"output is a folder",
         kStroke,
         "sig",
         "png",
         "folder",
         -6,
         {"Write pic file error: folder: Is a directory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A leftover sig would let the missing-file row succeed, and a leftover out would break
        // the existence check of a row that expects failure.
        fs::remove("sig");
        fs::remove("out");
        if (c.sigText) test::writeFile("sig", *c.sigText);
        EXPECT_EQ(ManageRequest().ConvertSigToPic(c.sigpath, c.type, c.outfile), c.result);
        EXPECT_EQ(takeRecords(), c.records);
        EXPECT_EQ(fs::exists("out"), c.result == 0);
        EXPECT_TRUE(fs::is_directory("folder"));
        std::vector<std::string> expected = {"folder"};
        if (c.sigText) expected.push_back("sig");
        if (c.result == 0) expected.push_back("out");
        EXPECT_EQ(strayFiles(expected), std::vector<std::string>{}) << "temporary file left";
    }
}

// A FIFO hung the call in its open, /dev/zero made it read until memory ran out: only a
// regular file within the bound is read.
TEST_F(ConvertSigToPic, ReadsOnlyRegularFilesWithinTheBound) {
    const bool fifos = test::makeFifo("fifo");  // Windows has none
    test::writeFile("huge", kStroke);
    fs::resize_file("huge", sigpic::kMaxSignatureFileBytes + 1);  // sparse: costs no disk
    test::writeFile("largest", kStroke);
    fs::resize_file("largest", sigpic::kMaxSignatureFileBytes);  // the rest are NUL bytes
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"fifo", -1},
        {"/dev/zero", -1},
        {"huge", -1},
        {"largest", 0},
    };
    for (const auto& [path, result] : cases) {
        SCOPED_TRACE(path);
        if (path == "fifo" && !fifos) continue;
        EXPECT_EQ(ManageRequest().ConvertSigToPic(path, "png", "out"), result);
        const std::vector<std::string> records = takeRecords();
        if (result != 0) {
            EXPECT_EQ(records, std::vector<std::string>{"Open sig file error"});
            EXPECT_FALSE(fs::exists("out"));
        }
        fs::remove("out");
    }
}

// The four records for x5,7 are one from pass one, one from pass two, and one for each of the
// pairs 0,0 to x5,7 and x5,7 to 2,0. The result is still 0, so a bad element alone does not stop
// the conversion.
TEST_F(ConvertSigToPic, BadElementsAreRecordedInEveryPass) {
    // Pass one and two record the bad element; pass three records each pair it is in that
    // does not hold a marker.
    test::writeFile("sig", "0,0^x5,7^2,0^0,65535^");
    ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", "png", "out"), 0);
    const std::string bad = "bad sig element \"x5,7\": X is not a number";
    EXPECT_EQ(takeRecords(), (std::vector<std::string>{bad, bad, bad, bad}));
}

struct GuardCase {
    const char* label;
    std::string text;
    int32_t result;
    std::string record;
};

// Each side is the span of the values plus 21: 9979 + 21 = 10000 passes, 9980 + 21 = 10001 is
// refused. The int32 extremes span 4294967295 and give 4294967316, so the sum needs a type wider
// than 32 bits. An element with a bad X still counts by its Y: 50000 + 21 = 50021.
TEST_F(ConvertSigToPic, RefusesPicturesBeyondTenThousandPixelsASide) {
    const std::vector<GuardCase> cases = {
        {"exactly 10000 wide", "0,0^9979,0^", 0, ""},
        {"exactly 10000 tall", "0,0^0,9979^", 0, ""},
        {"10001 wide", "0,0^9980,0^", -5,
         "sig picture too large: 10001 x 21 pixels, at most 10000 each side"},
        {"10001 tall", "0,9980^0,0^", -5,
         "sig picture too large: 21 x 10001 pixels, at most 10000 each side"},
        {"negative values count by their span", "-5000,0^4980,0^", -5,
         "sig picture too large: 10001 x 21 pixels, at most 10000 each side"},
        {"millions of pixels", "0,0^2000000,3000000^", -5,
         "sig picture too large: 2000021 x 3000021 pixels, at most 10000 each side"},
        {"int32 extremes", "-2147483648,-2147483648^2147483647,2147483647^", -5,
         "sig picture too large: 4294967316 x 4294967316 pixels, at most 10000 each side"},
        {"a bad X with a huge Y still counts", "0,0^x,50000^", -5,
         "sig picture too large: 21 x 50021 pixels, at most 10000 each side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove("out");
        test::writeFile("sig", c.text);
        EXPECT_EQ(ManageRequest().ConvertSigToPic("sig", "png", "out"), c.result);
        std::vector<std::string> records = takeRecords();
        if (c.result == 0) {
            EXPECT_EQ(records, std::vector<std::string>{});
            EXPECT_EQ(test::readFile("out").substr(0, 4), kPng);
        } else {
            // Calling back() on an empty vector is undefined, so the test must stop here first.
            // The last record is compared because bad elements can be recorded ahead of the size
            // error.
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.back(), c.record);
            EXPECT_FALSE(fs::exists("out"));
        }
    }
}

TEST_F(ConvertSigToPic, ReplacesAnExistingFileOnlyWhenThePictureIsComplete) {
    test::writeFile("out", "previous picture");
    test::writeFile("big", "0,0^20000,0^");
    EXPECT_EQ(ManageRequest().ConvertSigToPic("big", "png", "out"), -5);
    test::writeFile("sig", kStroke);
    EXPECT_EQ(ManageRequest().ConvertSigToPic("sig", "gif", "out"), -3);
    EXPECT_EQ(test::readFile("out"), "previous picture");

    EXPECT_EQ(ManageRequest().ConvertSigToPic("sig", "png", "out"), 0);
    EXPECT_EQ(test::readFile("out").substr(0, 4), kPng);
}

TEST_F(ConvertSigToPic, OutfileIsUsedExactlyAsNamed) {
    fs::create_directories("pics/day");
    test::writeFile("sig", kStroke);
    // No extension is added or checked, whatever the format.
    EXPECT_EQ(ManageRequest().ConvertSigToPic("sig", "bmp", "pics/day/receipt.PNG"), 0);
    EXPECT_EQ(test::readFile("pics/day/receipt.PNG").substr(0, 2), "BM");
    const std::string absolute = (dir() / "abs.picture").string();
    EXPECT_EQ(ManageRequest().ConvertSigToPic((dir() / "sig").string(), "jpg", absolute), 0);
    EXPECT_EQ(test::readFile(absolute).substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(strayFiles({"sig", "pics", "abs.picture"}), std::vector<std::string>{});
}

TEST_F(ConvertSigToPic, WritesThroughASymbolicLink) {
    VELQUIN_SKIP_WITHOUT_POSIX("symbolic links");
    fs::create_directory("real");
    test::writeFile("real/pic", "old");
    fs::create_symlink("real/pic", "link");
    test::writeFile("sig", kStroke);
    ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", "png", "link"), 0);
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(test::readFile("real/pic").substr(0, 4), kPng);
}

TEST_F(ConvertSigToPic, TextEntryPointMatchesTheFileEntryPoint) {
    test::writeFile("sig", kStroke);
    ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", "png", "from-file"), 0);
    ASSERT_EQ(sigpic::convertSignatureText(kStroke, "png", "from-text"), 0);
    EXPECT_EQ(test::readFile("from-file"), test::readFile("from-text"));
    EXPECT_EQ(sigpic::convertSignatureText(kStroke, "png", ""), -2);
    // The log covers all three calls, so a single record also shows that the two successful ones
    // wrote none.
    EXPECT_EQ(takeRecords(), std::vector<std::string>{"out file path is empty"});
}

TEST_F(ConvertSigToPic, DefaultSignatureFolderPathWorks) {
    // The relative name a signature fetch reports, as the caller passes it on.
    fs::create_directories("img/receipt");
    test::writeFile("img/receipt/20240305140709", kStroke);
    // An empty type is accepted and gives a BMP, whereas an unknown type gives -3. The folders
    // must exist beforehand, as a missing output folder gives -6.
    EXPECT_EQ(ManageRequest().ConvertSigToPic("img/receipt/20240305140709", "",
                                              "img/receipt/20240305140709.bmp"),
              0);
    EXPECT_EQ(test::readFile("img/receipt/20240305140709.bmp").substr(0, 2), "BM");
}

}  // namespace
}  // namespace velquin
