/*
 * Drives unpackManage with hand-built replies, each a list of strings whose first item is a
 * command such as "A31", and compares the resulting ManageResponse with expected texts. The
 * fixture turns the command into its number, runs unpack and holds the response for the
 * assertions. Beyond the return code, the tests look at three side effects: the ExtData elements
 * built from trailing KEY=value items, the error records in the day's log, and the signature files
 * on disk. The log and the files are found by relative or current-day names, so tests rely on the
 * fixture's temporary directory, and reading the records also clears them.
 */
#include "manage/unpackManage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/TestSystem.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// ASCII unit separator. It is a std::string rather than a char pointer so that literals can be
// joined to it with +.
const std::string US = "\x1f";

using Property = std::optional<std::string> ManageResponse::*;

// Every property an unpack fills with a text, by name.
const std::vector<std::pair<std::string, Property>> kTextProperties = {
    {"ResultCode", &ManageResponse::ResultCode},
    {"ResultTxt", &ManageResponse::ResultTxt},
    {"SN", &ManageResponse::SN},
    {"VarValue", &ManageResponse::VarValue},
    {"VarValue1", &ManageResponse::VarValue1},
    {"VarValue2", &ManageResponse::VarValue2},
    {"VarValue3", &ManageResponse::VarValue3},
    {"VarValue4", &ManageResponse::VarValue4},
    {"ButtonNum", &ManageResponse::ButtonNum},
    {"PinBlock", &ManageResponse::PinBlock},
    {"KSN", &ManageResponse::KSN},
    {"EntryMode", &ManageResponse::EntryMode},
    {"Track1Data", &ManageResponse::Track1Data},
    {"Track2Data", &ManageResponse::Track2Data},
    {"Track3Data", &ManageResponse::Track3Data},
    {"PAN", &ManageResponse::PAN},
    {"QRCode", &ManageResponse::QRCode},
    {"ExpiryDate", &ManageResponse::ExpiryDate},
    {"Text", &ManageResponse::Text},
    {"EMVData", &ManageResponse::EMVData},
    {"AuthorizationResult", &ManageResponse::AuthorizationResult},
    {"SignatureFlag", &ManageResponse::SignatureFlag},
    {"TagList", &ManageResponse::TagList},
    {"ModelName", &ManageResponse::ModelName},
    {"OSVersion", &ManageResponse::OSVersion},
    {"MacAddress", &ManageResponse::MacAddress},
    {"LinesPerScreen", &ManageResponse::LinesPerScreen},
    {"CharsPerLine", &ManageResponse::CharsPerLine},
    {"Status", &ManageResponse::Status},
};

// Command, version, result code, result text, then the reply's own fields.
std::vector<std::string> reply(const std::string& command, std::vector<std::string> rest,
                               const std::string& code = "000000", const std::string& text = "OK") {
    // Four items come first, so rest begins at index 4 and the total is rest.size() + 4. The tests
    // of the field limit count on this.
    std::vector<std::string> items = {command, "1.40", code, text};
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

// Reads the two digits after the letter: "A31" gives 3 * 10 + 1 = 31 and "A07" gives 7. There is
// no check, so items must hold a first entry of at least three characters with digits in the
// second and third place.
int32_t number(const std::vector<std::string>& items) {
    return (items[0][1] - '0') * 10 + (items[0][2] - '0');
}

// The error records of unpackManage so far as "function: text"; clears the log.
std::vector<std::string> takeRecords() {
    std::vector<std::string> texts;
    // Each record is cut in two places: the function name runs from after " ] " to the next blank,
    // the text from after "} : " to the end of the line. Lines that lack either mark are skipped.
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        if (line.find("ERROR:[unpackManage-") == std::string::npos) continue;
        const size_t fn = line.find(" ] ");
        const size_t text = line.find("} : ");
        if (fn == std::string::npos || text == std::string::npos) continue;
        texts.push_back(line.substr(fn + 3, line.find(' ', fn + 3) - fn - 3) + ": " +
                        line.substr(text + 4));
    }
    // Removing the file makes the next call return only newer records, which lets a loop check its
    // cases one by one.
    fs::remove(test::todaysLogFile());
    return texts;
}

// The ": " at the end is the joint takeRecords puts between function and text, so these prefixes
// can be followed directly by the expected message.
const std::string kUnpackFn = "Velquin::unpackManage::unpack: ";
const std::string kSaveSigFn = "Velquin::unpackManage::saveSig: ";

class UnpackManage : public test::InTempDir {
  protected:
    // Lives for a whole test and is handed to unpack by reference, so a second call starts with
    // the first call's response still in place. Tests reset it where a leftover could pass for a
    // new result.
    std::unique_ptr<ManageResponse> response;

    int32_t unpack(const std::vector<std::string>& items, const std::string& path = "") {
        // A new unpackManage for each call, so nothing can carry over inside the object. An empty
        // path selects the default signature folder.
        return unpackManage().unpack(number(items), items, response, path);
    }

    // Every text property equals its entry in expected, or "" when it has none.
    void expectTexts(const std::map<std::string, std::string>& expected) {
        ASSERT_NE(response, nullptr);
        for (const auto& [name, property] : kTextProperties) {
            SCOPED_TRACE(name);
            auto it = expected.find(name);
            // The property is an optional compared with a string, so an unset one fails even where
            // "" is expected. Unpacking must therefore set every text property, not merely leave
            // it alone.
            EXPECT_EQ((*response).*property, it == expected.end() ? "" : it->second);
        }
        // The loop above only looks up names from the table, so a misspelt name in expected would
        // go unnoticed. This pass makes it fail.
        for (const auto& [name, value] : expected) {
            bool known = false;
            for (const auto& entry : kTextProperties) known = known || entry.first == name;
            EXPECT_TRUE(known) << "no property " << name;
        }
    }
};

// An extData of nullopt means the property must stay unset, which differs from a set but empty
// string.
struct ReplyCase {
    const char* label;
    std::vector<std::string> items;
    std::map<std::string, std::string> texts;  // properties other than these are ""
    std::optional<std::string> extData;
};

// Covers the layout of each command, including replies that are cut short, carry surplus items or
// have no layout at all.
TEST_F(UnpackManage, PlacesEachReplysFields) {
    const std::map<std::string, std::string> ok = {{"ResultCode", "000000"}, {"ResultTxt", "OK"}};
    auto with = [&](std::map<std::string, std::string> more) {
        // insert leaves keys that are already present, so a case could override the standard
        // result. A41, with its declined result, lists all its texts instead.
        more.insert(ok.begin(), ok.end());
        return more;
    };
    // In the A03 case, items 4 to 8 become VarValue to VarValue4: item 6 is a lone separator and
    // shows as "[US]", item 7 is empty, so VarValue3 is "" and goes unlisted. Item 9, "TABLE=1",
    // is the extra item. An extra item that is empty or absent leaves ExtData unset, as in A01 and
    // A43.
    const std::vector<ReplyCase> cases = {
        {"A01 INIT, empty extra items",
         reply("A01", {"SN1", "S300", "OS2", "00:11", "8", "21", ""}),
         with({{"SN", "SN1"},
               {"ModelName", "S300"},
               {"OSVersion", "OS2"},
               {"MacAddress", "00:11"},
               {"LinesPerScreen", "8"},
               {"CharsPerLine", "21"}}),
         std::nullopt},
        {"A03 US inside values shown as [US]",
         reply("A03", {"a" + US + "b", "v1", US, "", "x" + US + US, "TABLE=1"}),
         with({{"VarValue", "a[US]b"},
               {"VarValue1", "v1"},
               {"VarValue2", "[US]"},
               {"VarValue4", "x[US][US]"}}),
         "<TableNum>1</TableNum>"},
        {"A05 extra items only", reply("A05", {"TOKEN=t1"}), ok, "<Token>t1</Token>"},
        {"A07 button", reply("A07", {"2"}), with({{"ButtonNum", "2"}}), std::nullopt},
        {"A29 PIN block", reply("A29", {"PB", "K1"}), with({{"PinBlock", "PB"}, {"KSN", "K1"}}),
         std::nullopt},
        {"A31 of 13 fields",
         reply("A31", {"1", "T1", "T2", "T3", "4111", "1230", "QR", "K", "APPNAME=x"}),
         with({{"EntryMode", "1"},
               {"Track1Data", "T1"},
               {"Track2Data", "T2"},
               {"Track3Data", "T3"},
               {"PAN", "4111"},
               {"ExpiryDate", "1230"},
               {"QRCode", "QR"},
               {"KSN", "K"}}),
         "<AppName>x</AppName>"},
        {"A37 text", reply("A37", {"typed"}), with({{"Text", "typed"}}), std::nullopt},
        {"A41 authorisation",
         reply("A41", {"AR", "SF", "PB", "K", "EMV", "CARDHOLDER=Jo"}, "100001", "DECLINED"),
         {{"ResultCode", "100001"},
          {"ResultTxt", "DECLINED"},
          {"AuthorizationResult", "AR"},
          {"SignatureFlag", "SF"},
          {"PinBlock", "PB"},
          {"KSN", "K"},
          {"EMVData", "EMV"}},
         "<PLNameOnCard>Jo</PLNameOnCard>"},
        {"A43 online EMV", reply("A43", {"AR", "SF", "EMV", ""}),
         with({{"AuthorizationResult", "AR"}, {"SignatureFlag", "SF"}, {"EMVData", "EMV"}}),
         std::nullopt},
        {"A45 remove card", reply("A45", {"X=1"}), ok, "<X>1</X>"},
        {"A47 TLV data", reply("A47", {"9F02", "K=v"}), with({{"EMVData", "9F02"}}), "<K>v</K>"},
        {"A49 tag list", reply("A49", {"9F02,9F03", ""}), with({{"TagList", "9F02,9F03"}}),
         std::nullopt},
        {"A51 of 14 fields: every field placed",
         reply("A51", {"1", "T1", "T2", "T3", "4111", "1230", "QR", "K", "EMV", "FPS=1"}),
         with({{"EntryMode", "1"},
               {"Track1Data", "T1"},
               {"Track2Data", "T2"},
               {"Track3Data", "T3"},
               {"PAN", "4111"},
               {"ExpiryDate", "1230"},
               {"QRCode", "QR"},
               {"KSN", "K"},
               {"EMVData", "EMV"}}),
         "<FPSOffline>1</FPSOffline>"},
        {"A53 contactless", reply("A53", {"MM_NAME=m"}), ok, "<MM_Name>m</MM_Name>"},
        {"A57 text box button", reply("A57", {"3", "surplus"}), with({{"ButtonNum", "3"}}),
         std::nullopt},
        {"A65 card insert status", reply("A65", {"1"}), with({{"Status", "1"}}), std::nullopt},
        {"A67 token", reply("A67", {"TOKEN=abc"}), ok, "<Token>abc</Token>"},
        {"A01 cut short: missing fields are empty", reply("A01", {"SN1"}), with({{"SN", "SN1"}}),
         std::nullopt},
        {"only the command: every text empty", {"A07"}, {}, std::nullopt},
        {"even number A00: nothing placed", reply("A00", {"x", "y"}), {}, std::nullopt},
        {"status report A35: nothing placed", reply("A35", {"x", "y"}), {}, std::nullopt},
        {"cancel reply A15: result only", reply("A15", {"x"}), ok, std::nullopt},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, a call that set nothing could pass on the response of the case before.
        response.reset();
        ASSERT_EQ(unpack(c.items), 0);
        expectTexts(c.texts);
        EXPECT_EQ(response->ExtData, c.extData);
        EXPECT_EQ(response->SigFileName, std::nullopt);
    }
    // Checked once after the loop: no case, not even the short or unknown replies, may log an
    // error.
    EXPECT_TRUE(takeRecords().empty());
    EXPECT_FALSE(fs::exists("img"));
}

// Each reply carries ten further items, 14 in all, which is the most unpack accepts. None of them
// may end up in a property, nor the last one in ExtData although it has the KEY=value form.
TEST_F(UnpackManage, RepliesWithoutOwnFieldsFillOnlyTheResult) {
    for (const char* command : {"A11", "A13", "A15", "A17", "A19", "A21", "A23", "A25", "A27",
                                "A33", "A39", "A55", "A59", "A61", "A63"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(unpack(reply(command, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "TABLE=1"},
                               "000100", "BUSY")),
                  0);
        expectTexts({{"ResultCode", "000100"}, {"ResultTxt", "BUSY"}});
        EXPECT_EQ(response->ExtData, std::nullopt);
    }
}

TEST_F(UnpackManage, ReplyNumbersWithoutALayoutFillEmptyTexts) {
    const std::vector<std::string> items = reply("A31", {"1", "T1"});
    // The number is passed directly, since number() cannot yield negative or extreme values. The
    // items still say A31 and hold a result, yet even ResultCode must be "": the number argument
    // picks the layout, not the first item.
    for (int32_t command : {-1, 68, 99, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(unpackManage().unpack(command, items, response, ""), 0);
        expectTexts({});
    }
}

TEST_F(UnpackManage, MoreThanFourteenFieldsIsRefused) {
    // Four leading items plus nine make 13, and "K=v" brings the list to 14, with EMVData at index
    // 12 and the extra item at index 13.
    std::vector<std::string> items = reply("A51", std::vector<std::string>(9, "f"));
    items.push_back("K=v");
    ASSERT_EQ(items.size(), 14u);
    ASSERT_EQ(unpack(items), 0);
    EXPECT_EQ(response->EMVData, "f");
    EXPECT_EQ(response->ExtData, "<K>v</K>");  // field 13, the last one, is placed too

    // Cleared so that the null check below proves the refused call created no response.
    response.reset();
    items.push_back("15th");
    EXPECT_EQ(unpack(items), -1);
    EXPECT_EQ(response, nullptr);
    // One record in total, so the accepted call with 14 items logged nothing. The text is compared
    // whole, including its trailing blank.
    EXPECT_EQ(takeRecords(),
              std::vector<std::string>{kUnpackFn +
                                       "unpackManage manage response error, fields len > 7 "});
}

// Here extData is a plain string, so each case needs ExtData to be set. Items without a single
// usable pair still give "", unlike an empty extra item, which gives no value.
struct ExtCase {
    const char* label;
    std::string items;
    std::string extData;
    std::vector<std::string> records;
};

// The extra item is split at each separator and each part at its first "=", so "K=a=b=" is key "K"
// with value "a=b=". Known keys are renamed by exact case: "TABLE" becomes TableNum while "table"
// stays. A key that is no valid XML name is dropped and logged, and the parts after it are still
// handled.
TEST_F(UnpackManage, ExtraItemsBecomeExtDataElements) {
    const std::vector<ExtCase> cases = {
        {"renamed keys, own keys, items without = ignored",
         "TABLE=12" + US + "CARDHOLDER=Jo Doe" + US + "noequals" + US + "MYKEY=v",
         "<TableNum>12</TableNum><PLNameOnCard>Jo Doe</PLNameOnCard><MYKEY>v</MYKEY>",
         {}},
        {"only items without =", "a" + US + "b", "", {}},
        {"every renamed key",
         "TABLE=1" + US + "GUEST=2" + US + "TICKET=3" + US + "DISAMT=4" + US + "CHGAMT=5" + US +
             "SIGNSTATUS=6" + US + "FPS=7" + US + "FPSSIGN=8" + US + "FPSRECEIPT=9" + US +
             "REPORTSTATUS=10" + US + "TOKEN=11" + US + "CARDHOLDER=12" + US + "MM_NAME=13" + US +
             "APPVERSION=14" + US + "APPNAME=15",
         "<TableNum>1</TableNum><GuestNum>2</GuestNum><TicketNum>3</TicketNum>"
         "<DisamtNum>4</DisamtNum><ChgamtNum>5</ChgamtNum><SignStatusNum>6</SignStatusNum>"
         "<FPSOffline>7</FPSOffline><FPSSignStatusNum>8</FPSSignStatusNum>"
         "<FPSReceiptModeNum>9</FPSReceiptModeNum><ReportStatusNum>10</ReportStatusNum>"
         "<Token>11</Token><PLNameOnCard>12</PLNameOnCard><MM_Name>13</MM_Name>"
         "<AppVersion>14</AppVersion><AppName>15</AppName>",
         {}},
        {"keys compared exactly",
         "table=1" + US + "Token=2",
         "<table>1</table><Token>2</Token>",
         {}},
        {"value keeps further =", "K=a=b=", "<K>a=b=</K>", {}},
        {"empty value: short form with a blank", "GUEST=", "<GuestNum />", {}},
        {"repeated keys repeat", "K=1" + US + "K=2", "<K>1</K><K>2</K>", {}},
        {"empty parts kept and skipped", US + US + "A=1" + US, "<A>1</A>", {}},
        {"text escaped", "K=<b>&\"'", "<K>&lt;b&gt;&amp;\"'</K>", {}},
        {"non-ASCII text unchanged",
         "CARDHOLDER=Jos\xC3\xA9",
         "<PLNameOnCard>Jos\xC3\xA9</PLNameOnCard>",
         {}},
        {"markup in a key is refused, not injected",
         "a><x>y</x><b=1" + US + "OK=2",
         "<OK>2</OK>",
         {kUnpackFn + "unpackManage,extra item name is no XML name: a><x>y</x><b"}},
        {"empty key and blank in a key refused",
         "=1" + US + "my key=2",
         "",
         {kUnpackFn + "unpackManage,extra item name is no XML name: ",
          kUnpackFn + "unpackManage,extra item name is no XML name: my key"}},
    };
    for (const ExtCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A05 has no fields of its own, so item 4 is already the extra item.
        ASSERT_EQ(unpack(reply("A05", {c.items})), 0);
        EXPECT_EQ(response->ExtData, c.extData);
        EXPECT_EQ(takeRecords(), c.records);
    }
}

// A literal "[US]" passes unchanged, so the replacement cannot be reversed: both inputs end up as
// the same text.
TEST_F(UnpackManage, Replace1FShowsEverySeparator) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {US, "[US]"}, {"a" + US + "b" + US, "a[US]b[US]"}, {"[US]", "[US]"}};
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(out);
        EXPECT_EQ(unpackManage::Replace1F(in), out);
    }
}

// --- signatures ---

const std::string kSignature = "10,10^12,10^0,65535^";
// regex_match must cover the whole string, so this accepts exactly 14 digits with no ending.
const std::regex kStamp("[0-9]{14}");

// The signature is the third own field, at index 6.
std::vector<std::string> signatureReply(const std::string& signature) {
    return reply("A09", {"120", "20", signature});
}

// With no path given, the reported name includes the folder, and the folder is created on demand,
// as the test makes none beforehand.
TEST_F(UnpackManage, SignatureGoesToTheDefaultFolder) {
    ASSERT_EQ(unpack(signatureReply(kSignature)), 0);
    ASSERT_TRUE(response->SigFileName.has_value());
    const std::string name = *response->SigFileName;
    // "img/receipt/" is 12 characters long, so what follows from position 12 is the time stamp
    // alone.
    ASSERT_EQ(name.substr(0, 12), "img/receipt/");
    EXPECT_TRUE(std::regex_match(name.substr(12), kStamp)) << name;
    EXPECT_EQ(readFile(name), kSignature);
    expectTexts({{"ResultCode", "000000"}, {"ResultTxt", "OK"}});
    EXPECT_EQ(response->ExtData, std::nullopt);
    EXPECT_TRUE(takeRecords().empty());
}

TEST_F(UnpackManage, SignatureGoesToTheGivenFolderUnderItsBareName) {
    fs::create_directory("sigs");
    // Both spellings must lead to the same folder. The name comes back without it, so the caller
    // has to join the two, as the readFile below does.
    for (const char* path : {"sigs", "sigs/"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(unpack(signatureReply(kSignature), path), 0);
        ASSERT_TRUE(response->SigFileName.has_value());
        const std::string name = *response->SigFileName;
        // The second pass may fall in the same second as the first, whose file still exists; the
        // name then ends in "_0".
        EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]{14}(_0)?"))) << name;
        EXPECT_EQ(readFile("sigs/" + name), kSignature);
    }
    EXPECT_FALSE(fs::exists("img"));
}

TEST_F(UnpackManage, SignatureThatCannotBeStoredFailsWithTheResponseKept) {
    // Made and removed at once, so the path certainly does not exist. Unlike the default folder, a
    // given one is not created.
    fs::create_directory("gone");
    fs::remove("gone");
    EXPECT_EQ(unpack(signatureReply(kSignature), "gone"), -995);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->ResultCode, "000000");
    EXPECT_EQ(response->SigFileName, std::nullopt);
    // Order matters: saveSig records the cause first, then unpack records the code it passes on.
    EXPECT_EQ(takeRecords(), (std::vector<std::string>{kSaveSigFn + "The sig save path invalid",
                                                       kUnpackFn + "save sig error = -995"}));

    // "img" taken by a file: the default folder cannot be made.
    writeFile("img", "not a folder");
    EXPECT_EQ(unpack(signatureReply(kSignature)), -995);
    EXPECT_EQ(response->SigFileName, std::nullopt);
    // The file that blocks the folder must survive the failed attempt.
    EXPECT_EQ(readFile("img"), "not a folder");
}

// An empty signature counts as success, and the default folder is not created either.
TEST_F(UnpackManage, EmptySignatureStoresNothing) {
    ASSERT_EQ(unpack(signatureReply("")), 0);
    EXPECT_EQ(response->SigFileName, std::nullopt);
    EXPECT_FALSE(fs::exists("img"));
}

TEST_F(UnpackManage, SignaturesOfOneSecondGetEndingsAndNothingIsOverwritten) {
    // A fixed time instead of the clock makes all three saves collide for certain.
    const std::time_t when = 1700000000;
    const std::string stamp = unpackManage::sigFileStamp(when);
    ASSERT_TRUE(std::regex_match(stamp, kStamp)) << stamp;
    fs::create_directories("img/receipt");
    // Takes "_1" in advance, so the search for a free ending has a gap to step over.
    writeFile("img/receipt/" + stamp + "_1", "someone else's");

    // The first save finds the bare stamp free, the second takes "_0", and the third finds the
    // stamp, "_0" and "_1" taken and moves on to "_2".
    const std::vector<std::string> expected = {
        "img/receipt/" + stamp, "img/receipt/" + stamp + "_0", "img/receipt/" + stamp + "_2"};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        std::string name;
        // The index makes each content different, so reading a file back shows which save wrote
        // it.
        const std::string signature = kSignature + std::to_string(i);
        ASSERT_EQ(unpackManage::saveSigAt(when, "", signature, name), 0);
        EXPECT_EQ(name, expected[i]);
        EXPECT_EQ(readFile(name), signature);
    }
    EXPECT_EQ(readFile("img/receipt/" + stamp + "_1"), "someone else's");
}

TEST_F(UnpackManage, FileNameIsTheLocalTime) {
    // The time zone holds for the whole process, so it is put back at the end. The checks between
    // are EXPECT, not ASSERT, so a failing one does not skip that step.
    const std::string saved = test::timeZone();
    test::setTimeZone("UTC0");
    EXPECT_EQ(unpackManage::sigFileStamp(0), "19700101000000");
    EXPECT_EQ(unpackManage::sigFileStamp(1700000000), "20231114221320");
    // POSIX zone strings count hours west of UTC, so "CET-1" is one hour ahead: 22:13:20 becomes
    // 23:13:20.
    test::setTimeZone("CET-1");
    EXPECT_EQ(unpackManage::sigFileStamp(1700000000), "20231114231320");
    test::setTimeZone(saved);
}

}  // namespace
}  // namespace velquin
