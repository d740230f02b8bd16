#include "manage/packManage.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/LinkTable.h"
#include "core/PackSupport.h"
#include "core/common.h"
#include "manage/ImageUpload.h"
#include "support/Frames.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

using test::bodyOf;
using test::fields;
using test::FS;
using test::US;

// Split at every separator, empty pieces kept.
std::vector<std::string> split(const std::string& text, char separator) {
    // Starts with one empty piece, so empty text gives one piece and text ending in the separator
    // gives an empty last piece. That keeps part counts exact: "a,b," split at the comma has three
    // parts.
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// A plain base64 decoder, independent of the one under test; "!" marks a bad character.
std::string unbase64(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Bits not yet written out sit at the low end of this word, and count says how many there are.
    // Older bits shift out at the top, which is harmless because the word is unsigned and they
    // have already been written.
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const size_t at = alphabet.find(c);
        if (at == std::string::npos) return "!";
        bits = (bits << 6) | static_cast<uint32_t>(at);
        count += 6;
        // At most one byte is ready per character. For "Zg==" the values 25 and 32 make 1632 in 12
        // bits; shifting right by 4 gives 102, the letter f, and the 4 bits left over are dropped
        // at the "=".
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// Texts of the packer's error records so far, with the function each names.
std::vector<std::string> packerRecords() {
    std::vector<std::string> texts;
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        // Other parts of the library write to the same log, so records are picked by their ERROR
        // level and source name before they are cut up.
        if (line.find("ERROR:[packManage-") == std::string::npos) continue;
        // The function name runs from behind " ] " to the next blank, and the message starts
        // behind "} : ". A line without both marks is skipped, because the offsets below would be
        // meaningless.
        const size_t fn = line.find(" ] ");
        const size_t text = line.find("} : ");
        if (fn == std::string::npos || text == std::string::npos) continue;
        const std::string function = line.substr(fn + 3, line.find(' ', fn + 3) - fn - 3);
        texts.push_back(function + ": " + line.substr(text + 4));
    }
    return texts;
}

// Bytes 0, 1, ..., 250, 0, 1, ... : no run of zeros that padding could hide in.
std::string fileBytes(size_t size) {
    std::string bytes(size, '\0');
    // 251 divides neither 1000 nor 3000, so pieces start at different values: offset 1000 holds
    // 247 and offset 2000 holds 243. Swapped or repeated pieces therefore show up in the
    // comparison.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

using Setup = std::function<void(ManageRequest&)>;

// Starts from a default request, so whatever a setup leaves alone reaches the frame with its
// default value. The expected bodies depend on those defaults too.
ManageRequest make(const Setup& setup) {
    ManageRequest request;
    setup(request);
    return request;
}

class PackManage : public test::InTempDir {
  protected:
    // The bodies of the frames of one request over link commType, with the piece size the
    // facade takes from the link table.
    std::vector<std::string> bodies(const ManageRequest& request,
                                    const std::string& commType = "TCP") {
        std::vector<std::string> buf;
        const int32_t result = packManage::pack(&request, buf, uploadPieceOver(findLink(commType)));
        EXPECT_EQ(result, 0);
        std::vector<std::string> out;
        for (const std::string& frame : buf) out.push_back(bodyOf(frame));
        return out;
    }
};

// One row of the body table: setup changes a default request and body is the complete text
// expected, so a surplus or missing field fails as surely as a wrong value.
struct BodyCase {
    const char* label;
    Setup setup;
    std::string body;  // between STX and ETX
};

TEST_F(PackManage, BuildsOneFramePerOperation) {
    // The known items stand here in exactly the reverse of the order expected in allKeys, with one
    // unknown item at the end. A packer that copied the caller's order, or let unknown items
    // through, would fail.
    const std::string allItems =
        "<MM_Name>n</MM_Name><MM_ID>i</MM_ID><AmountLine>a</AmountLine>"
        "<CardTypeBitmap>b</CardTypeBitmap><CardType>c</CardType>"
        "<TokenRequest>tr</TokenRequest><Token>t</Token><ReportStatus>r</ReportStatus>"
        "<SignUploadFlag>su</SignUploadFlag><TipRequest>tip</TipRequest><HRefNum>h</HRefNum>"
        "<TicketNum>ti</TicketNum><SignatureCapture>s</SignatureCapture>"
        "<GuestNum>g</GuestNum><TableNum>1</TableNum><Other>o</Other>";
    const std::string allKeys = "TABLE=1" + US + "GUEST=g" + US + "SIGN=s" + US + "TICKET=ti" + US +
                                "HREF=h" + US + "TIPREQ=tip" + US + "SIGNUPLOAD=su" + US +
                                "REPORTSTATUS=r" + US + "TOKEN=t" + US + "TOKENREQUEST=tr" + US +
                                "CARDTYPE=c" + US + "CARDTYPEBITMAP=b" + US + "AMOUNTLINE=a" + US +
                                "MM_ID=i" + US + "MM_NAME=n";
    // An unset text still takes up its field, since the receiver finds values by position. The
    // extra items field differs by command: A02 leaves it out without ExtData, while A30, A40, A50
    // and A64 send it empty.
    const std::vector<BodyCase> cases = {
        {"A00 INIT: nothing after the version", [](ManageRequest& r) { r.TransType = 1; },
         fields({"A00", "1.40"})},
        {"A02 without ExtData: no extra items field",
         [](ManageRequest& r) {
             r.TransType = 2;
             r.VarName = "x";
         },
         fields({"A02", "1.40", "", "x", "", "", "", ""})},
        {"A02 with a known item",
         [](ManageRequest& r) {
             r.TransType = 2;
             r.VarName = "x";
             // Non-empty ExtData adds a ninth field to A02, behind the tender and the five names.
             r.ExtData = "<TableNum>5</TableNum>";
         },
         fields({"A02", "1.40", "", "x", "", "", "", "", "TABLE=5"})},
        {"A02 with ExtData of no known item: one empty field",
         [](ManageRequest& r) {
             r.TransType = 2;
             r.EDCType = 2;
             r.VarName = "a";
             r.VarName4 = "e";
             // The field is added because ExtData has text, not because an item was found in it,
             // so the body ends with one more empty field than the row without ExtData.
             r.ExtData = "<Unknown>5</Unknown>";
         },
         fields({"A02", "1.40", "02", "a", "", "", "", "e", ""})},
        {"A02 every item in table order, others not sent",
         [&](ManageRequest& r) {
             r.TransType = 2;
             r.ExtData = allItems;
         },
         fields({"A02", "1.40", "", "", "", "", "", "", allKeys})},
        {"A04 [US] becomes US in values only",
         [](ManageRequest& r) {
             // Names and values alternate in the frame, five pairs in all. The marker in a name
             // stays as text, while in values each complete "[US]" turns into one separator byte;
             // lower case or a missing bracket leaves it alone.
             r.TransType = 3;
             r.EDCType = 1;
             r.VarName = "n[US]0";
             r.VarValue = "a[US]b";
             r.VarName1 = "n1";
             r.VarValue1 = "[US][US]";
             r.VarValue2 = "[us]";
             r.VarValue3 = "[US";
             r.VarValue4 = "x[US]";
         },
         fields({"A04", "1.40", "01", "n[US]0", "a" + US + "b", "n1", US + US, "", "[us]", "",
                 "[US", "", "x" + US})},
        {"A04 extra items: TABLE first, no US at the end",
         [](ManageRequest& r) {
             r.TransType = 3;
             // MM_Name is written first here but TABLE is sent first: the packer's table decides
             // the order. Separators stand between items, with none after the last.
             r.ExtData = "<MM_Name>Shop</MM_Name><TableNum>7</TableNum>";
         },
         fields({"A04", "1.40", "", "", "", "", "", "", "", "", "", "", "",
                 "TABLE=7" + US + "MM_NAME=Shop"})},
        {"A06 SHOWDIALOG",
         [](ManageRequest& r) {
             r.TransType = 4;
             r.Title = "T";
             r.Button1 = "1";
             r.Button2 = "2";
             r.Button3 = "3";
             r.Button4 = "4";
             r.Timeout = "30";
         },
         fields({"A06", "1.40", "T", "1", "2", "3", "4", "30"})},
        {"A06 fields kept for the caller only change nothing",
         [](ManageRequest& r) {
             r.TransType = 4;
             // These properties have no place in the A06 layout, so the body must equal that of a
             // request without them.
             r.X = "1";
             r.Y = "2";
             r.W = "3";
             r.H = "4";
             r.ButtonColor4 = "red";
         },
         fields({"A06", "1.40", "", "", "", "", "", ""})},
        {"A08 GETSIGNATURE: fixed texts",
         [](ManageRequest& r) {
             r.TransType = 5;
             // The save path concerns the storing of a signature on this side and must not show up
             // in the frame.
             r.SigSavePath = "sigs";
         },
         fields({"A08", "1.40", "0", "90000"})},
        {"A10 texts without a value give empty fields",
         [](ManageRequest& r) {
             r.TransType = 6;
             r.DisplayMessage = "Hi";
             r.Title = "T";
             r.ImageName = "logo";
         },
         fields({"A10", "1.40", "Hi", "T", "", "", "", "", "logo", ""})},
        {"A10 every field set",
         [](ManageRequest& r) {
             r.TransType = 6;
             r.DisplayMessage = "m1";
             r.Title = "T";
             r.DisplayMessage2 = "m2";
             r.TopDown = "1";
             r.TaxLine = "tax";
             r.TotalLine = "total";
             r.ImageName = "logo";
             r.ImageDescription = "d";
         },
         fields({"A10", "1.40", "m1", "T", "m2", "1", "tax", "total", "logo", "d"})},
        {"A20 DOSIGNATURE", [](ManageRequest& r) {
             r.TransType = 10;
             // Upload is a number and goes out as its digits. The row after this one shows the
             // difference in defaults: an untouched Upload sends "0", while an untouched tender
             // sends an empty field.
             r.Upload = 1;
             r.EDCType = 1;
             r.HRefNum = "H9";
             r.Timeout = "300";
         },
         fields({"A20", "1.40", "1", "H9", "01", "300"})},
        {"A20 defaults: Upload 0, no tender", [](ManageRequest& r) { r.TransType = 10; },
         fields({"A20", "1.40", "0", "", "", ""})},
        {"A24 SHOWTHANKYOU",
         [](ManageRequest& r) {
             r.TransType = 12;
             r.ThankYouTitle = "t";
             r.ThankYouMessage1 = "m1";
             r.ThankYouMessage2 = "m2";
             r.ThankYouTimeout = "5";
         },
         fields({"A24", "1.40", "t", "m1", "m2", "5"})},
        {"A28 GETPINBLOCK: account first after the version",
         [](ManageRequest& r) {
             r.TransType = 14;
             r.AccountNumber = "4111111111111111";
             r.EncryptionType = "1";
             r.KeySlot = "2";
             r.PinMinLength = "4";
             r.PinMaxLength = "12";
             r.NullPin = "N";
             r.PinAlgorithm = "3";
             r.Timeout = "60";
             r.EDCType = 2;
             // Transaction 2 goes out as "01" while tender 2 goes out as "02", so the two numbers
             // need separate code tables and neither can simply be printed with two digits.
             r.Trans = 2;
             r.Title = "PIN";
         },
         fields({"A28", "1.40", "4111111111111111", "1", "2", "4", "12", "N", "3", "60", "02",
                 "01", "PIN"})},
        {"A28 tender 8 and transaction 7 (no code) give empty fields",
         [](ManageRequest& r) {
             r.TransType = 14;
             // A number without a code yields an empty field and no error. That is not the same as
             // an untouched transaction, which the A30 and A40 rows show as "00".
             r.EDCType = 8;
             r.Trans = 7;
         },
         fields({"A28", "1.40", "", "", "", "", "", "", "", "", "", "", ""})},
        {"A30 extra items always present", [](ManageRequest& r) { r.TransType = 15; },
         fields({"A30", "1.40", "", "", "", "", "", "", "", "", "", "", "", "00", ""})},
        {"A40 amount alone",
         [](ManageRequest& r) {
             r.TransType = 19;
             // All amounts share one field, joined by US, and separators behind the last amount
             // present are cut off. An amount alone therefore has none.
             r.Amount = "100";
         },
         fields({"A40", "1.40", "", "00", "100", "", "", "", "", "", "", "", "", "", "", "",
                 ""})},
        {"A40 amount and tax: four US between",
         [](ManageRequest& r) {
             r.TransType = 19;
             r.Amount = "100";
             // Tax is the fifth amount, so the four separators before it stay even though tip,
             // cash back and surcharge are empty. Dropping them would turn the 8 into a tip.
             r.TaxAmt = "8";
         },
         fields({"A40", "1.40", "", "00", "100" + US + US + US + US + "8", "", "", "", "", "",
                 "", "", "", "", "", "", ""})},
        {"A40 all amounts in sending order, every field",
         [](ManageRequest& r) {
             r.TransType = 19;
             r.EDCType = 1;
             r.Trans = 2;
             r.Amount = "1";
             r.TipAmt = "2";
             // Five different amounts prove the order inside the field: amount, tip, cash back,
             // surcharge, tax. Equal values would hide a swap.
             r.CashBackAmt = "3";
             r.SurchargeAmt = "4";
             r.TaxAmt = "5";
             r.CurrencyCode = "840";
             r.CountryCode = "US";
             r.MerchantDecision = "0";
             r.EncryptionType = "e";
             r.KeySlot = "k";
             r.PinMinLength = "4";
             r.PinMaxLength = "6";
             r.NullPin = "n";
             r.PinAlgorithm = "p";
             r.Timeout = "t";
             r.Title = "T";
             r.ExtData = "<TableNum>3</TableNum>";
         },
         fields({"A40", "1.40", "01", "01", "1" + US + "2" + US + "3" + US + "4" + US + "5",
                 "840", "US", "0", "e", "k", "4", "6", "n", "p", "t", "T", "TABLE=3"})},
        {"A40 no amounts, tip only keeps the leading US",
         [](ManageRequest& r) {
             r.TransType = 19;
             // Trimming applies to the end alone. The leading separator stands for the empty
             // amount and keeps the tip in second place.
             r.TipAmt = "2";
         },
         fields({"A40", "1.40", "", "00", US + "2", "", "", "", "", "", "", "", "", "", "", "",
                 ""})},
        {"A50 INPUTACCOUNTWITHEMV",
         [](ManageRequest& r) {
             r.TransType = 24;
             r.MagneticSwipeEntryFlag = "1";
             r.ManualEntryFlag = "2";
             r.ContactlessEntryFlag = "3";
             r.ContactEMVEntryFlag = "4";
             r.ScannerEntryFlag = "5";
             r.ExpiryDatePrompt = "6";
             r.Timeout = "7";
             r.EncryptionFlag = "8";
             r.KeySlot = "9";
             r.MINAccountLength = "10";
             r.MAXAccountLength = "11";
         },
         fields({"A50", "1.40", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "", "00",
                 ""})},
        {"A56 SHOWTEXTBOX",
         [](ManageRequest& r) {
             r.TransType = 27;
             r.Title = "T";
             r.Text = "x";
             r.Button1 = "b1";
             r.ButtonColor1 = "c1";
             r.Button2 = "b2";
             r.ButtonColor2 = "c2";
             r.Button3 = "b3";
             r.ButtonColor3 = "c3";
             r.Timeout = "9";
             r.ButtonKey1 = "k1";
             r.ButtonKey2 = "k2";
             r.ButtonKey3 = "k3";
             r.EnableHardKey = "Y";
             r.HardKeyList = "12";
             // A56 has places for three buttons, so this text must not appear anywhere in the
             // body.
             r.Button4 = "not sent";
         },
         fields({"A56", "1.40", "T", "x", "b1", "c1", "b2", "c2", "b3", "c3", "9", "k1", "k2",
                 "k3", "Y", "12"})},
        {"A58 REPRINT",
         [](ManageRequest& r) {
             r.TransType = 28;
             r.LastReceipt = "1";
             // Tender 7 is sent as "06" although 1 and 2 are sent as "01" and "02", which again
             // shows a table and not a formatted number.
             r.EDCType = 7;
             r.RefNum = "12";
             r.AuthorizationCode = "A1";
             r.ECRRefNum = "E1";
         },
         fields({"A58", "1.40", "1", "06", "12", "A1", "E1"})},
        {"A62 SHOWITEM",
         [](ManageRequest& r) {
             r.TransType = 30;
             r.Title = "T";
             // Three empty fields lie between the title and the item data, and they have to be
             // there for the data to land in its position.
             r.ItemData = "item";
         },
         fields({"A62", "1.40", "T", "", "", "", "item"})},
        {"A64 only the extra items field", [](ManageRequest& r) { r.TransType = 31; },
         fields({"A64", "1.40", ""})},
        {"A66 TOKENADMINISTRATIVE",
         [](ManageRequest& r) {
             r.TransType = 32;
             r.TokenCommand = "1";
             r.Token = "tok";
         },
         fields({"A66", "1.40", "1", "tok"})},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Comparing whole vectors also checks the count: one request, exactly one frame.
        EXPECT_EQ(bodies(make(c.setup)), std::vector<std::string>{c.body});
    }
    // Looked at once after the table, so an unknown item, a tender without a code or an unset text
    // must not have produced an error record in any row.
    EXPECT_TRUE(packerRecords().empty());
}

// Position in the list is TransType minus one. The command numbers have gaps, for example from A12
// to A16 and from A32 to A36, so they cannot be worked out from TransType.
TEST_F(PackManage, EveryOperationHasItsCommand) {
    const char* commands[] = {"A00", "A02", "A04", "A06", "A08", "A10", "A12", "A16",
                              "A18", "A20", "A22", "A24", "A26", "A28", "A30", "A32",
                              "A36", "A38", "A40", "A42", "A44", "A46", "A48", "A50",
                              "A52", "A54", "A56", "A58", "A60", "A62", "A64", "A66"};
    // TransType 9 reads an image and fails without one. All requests get the path so that one loop
    // serves all types, and a single byte keeps the upload to one frame.
    test::writeFile("image.bin", "x");
    for (int32_t type = 1; type <= 32; ++type) {
        SCOPED_TRACE(type);
        ManageRequest request;
        request.TransType = type;
        request.ImagePath = "image.bin";
        std::vector<std::string> got = bodies(request);
        // Has to be fatal, because got[0] is read next.
        ASSERT_EQ(got.size(), 1u);
        // Eight characters cover the command (3), the separator (1) and the version (4). The rest
        // of the layout belongs to the table test above.
        EXPECT_EQ(got[0].substr(0, 8), commands[type - 1] + FS + "1.40");
    }
}

TEST_F(PackManage, ExtraItemValuesGoInAsWritten) {
    // The caller's markup stays as it is: entities and nested elements are not decoded.
    ManageRequest request;
    // The body of A64 holds nothing but the extra items behind the version, which makes it the
    // shortest command for testing them.
    request.TransType = 31;
    request.ExtData = "<TableNum>a&amp;b</TableNum><Token><x/></Token>";
    EXPECT_EQ(bodies(request), std::vector<std::string>{
                                   fields({"A64", "1.40", "TABLE=a&amp;b" + US + "TOKEN=<x/>"})});
}

TEST_F(PackManage, MalformedExtDataSendsAnEmptyItemsFieldWithOneRecord) {
    ManageRequest request;
    request.TransType = 31;
    // The end tag does not match, so the text is not well formed. The value 1 must not be sent,
    // yet packing still succeeds with the field left empty.
    request.ExtData = "<TableNum>1</Table>";
    EXPECT_EQ(bodies(request), std::vector<std::string>{fields({"A64", "1.40", ""})});
    size_t readerRecords = 0;
    for (const std::string& line : test::readLines(test::todaysLogFile()))
        if (line.find("ERROR:[common-") != std::string::npos) ++readerRecords;
    // The record comes from the shared reader, not from the packer. Exactly one is allowed, so
    // parsing the bad text afresh for each known item would fail here.
    EXPECT_EQ(readerRecords, 1u);
}

TEST_F(PackManage, BodiesAreSentAsWindows1252) {
    ManageRequest request;
    request.TransType = 11;
    request.ImageName = "caf\xC3\xA9";  // UTF-8 e acute
    std::vector<std::string> buf;
    ASSERT_EQ(packManage::pack(&request, buf, imageupload::kPieceSize), 0);
    ASSERT_EQ(buf.size(), 1u);
    EXPECT_EQ(bodyOf(buf[0]), fields({"A22", "1.40", "caf\xE9"}));
}

// A refused call: noRequest passes a null pointer in place of the request, code is the return
// value, and record is the message without the function name.
struct FailureCase {
    const char* label;
    bool noRequest;
    int32_t transType;
    int32_t code;
    std::string record;
};

TEST_F(PackManage, RefusesWithoutAppending) {
    const std::vector<FailureCase> cases = {
        {"no request", true, 1, -998, "packManage,request is null"},
        {"TransType 0", false, 0, -1002, "packManage,request no set"},
        {"TransType -1 (default)", false, -1, -1002, "packManage,request no set"},
        {"TransType 33", false, 33, -1000, "packManage,trans type error"},
        {"TransType max", false, INT32_MAX, -1000, "packManage,trans type error"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(test::todaysLogFile());
        ManageRequest request;
        request.TransType = c.transType;
        std::vector<std::string> buf = {"earlier"};
        EXPECT_EQ(packManage::pack(c.noRequest ? nullptr : &request, buf, imageupload::kPieceSize),
                  c.code);
        EXPECT_EQ(buf, std::vector<std::string>{"earlier"});
        EXPECT_EQ(packerRecords(),
                  std::vector<std::string>{"Velquin::packManage::packItems: " + c.record});
    }
}

TEST_F(PackManage, ReplaceUSAndRemoveUnuseUS) {
    // Brackets around or split by a marker are ordinary text: "[[US]]" keeps its outer pair, and
    // "[U[US]S]" keeps the pieces on both sides of the inner marker.
    const std::vector<std::pair<std::string, std::string>> replace = {
        {"", ""},
        {"[US]", US},
        {"a[US]b[US]c", "a" + US + "b" + US + "c"},
        {"[[US]]", "[" + US + "]"},
        {"[U[US]S]", "[U" + US + "S]"},
        {"[US", "[US"},
    };
    for (const auto& [in, out] : replace) {
        SCOPED_TRACE(in);
        EXPECT_EQ(packManage::ReplaceUS(in), out);
    }
    // Separators at the end are all removed, however many there are, while leading and inner ones
    // stay because they hold the positions of later values.
    const std::vector<std::pair<std::string, std::string>> trailing = {
        {"", ""}, {US + US, ""}, {"a" + US + "b" + US + US, "a" + US + "b"}, {US + "a", US + "a"}};
    for (const auto& [in, out] : trailing) {
        SCOPED_TRACE(in);
        EXPECT_EQ(removeUnuseUS(in), out);
    }
}

// --- UPDATEIMAGE ---

struct UploadFrame {
    // Start of the piece in the file, in bytes before encoding, written as decimal text.
    std::string offset;
    // "1" while more pieces follow and "0" on the last one.
    std::string flag;
    std::string data;  // decoded
};

// The frames of an upload, each checked for its layout.
std::vector<UploadFrame> uploadFrames(const std::vector<std::string>& bodies) {
    std::vector<UploadFrame> frames;
    for (const std::string& body : bodies) {
        std::vector<std::string> parts = split(body, common::FS);
        EXPECT_EQ(parts.size(), 5u) << body.substr(0, 40);
        // The count check above does not stop the function, so a body with the wrong number of
        // parts is left out here before parts[4] could be read past the end.
        if (parts.size() != 5) continue;
        EXPECT_EQ(parts[0], "A18");
        EXPECT_EQ(parts[1], "1.40");
        // The frame sends offset, data, flag, whereas the struct lists offset, flag, data; hence
        // the order of the indexes.
        frames.push_back({parts[2], parts[4], unbase64(parts[3])});
    }
    return frames;
}

// One upload: offsets and flags run in parallel, one entry per expected frame, and pieceSize is
// the number of raw bytes a frame carries once padding is added.
struct UploadCase {
    const char* label;
    size_t fileSize;
    std::string commType;
    std::vector<std::string> offsets;
    std::vector<std::string> flags;
    size_t pieceSize;
};

// HTTP and HTTPS use pieces of 1000 bytes and the other link types 3000. For 2500 bytes over HTTP
// that means 1000, 1000, and 500 followed by 500 zero bytes, at offsets 0, 1000 and 2000.
TEST_F(PackManage, UploadsTheFileInZeroPaddedPieces) {
    const std::vector<UploadCase> cases = {
        {"2500 bytes over TCP: one padded frame", 2500, "TCP", {"0"}, {"0"}, 3000},
        {"2500 bytes over HTTP: three frames",
         2500,
         "HTTP",
         {"0", "1000", "2000"},
         {"1", "1", "0"},
         1000},
        {"2500 bytes over HTTPS: three frames",
         2500,
         "HTTPS",
         {"0", "1000", "2000"},
         {"1", "1", "0"},
         1000},
        {"6000 bytes over TCP: two full frames", 6000, "TCP", {"0", "3000"}, {"1", "0"}, 3000},
        {"one byte over the serial link", 1, "UART", {"0"}, {"0"}, 3000},
        {"3001 bytes over TLS", 3001, "SSL", {"0", "3000"}, {"1", "0"}, 3000},
        {"link type compared exactly: http is not HTTP", 2500, "http", {"0"}, {"0"}, 3000},
        {"no link type", 1000, "", {"0"}, {"0"}, 3000},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string content = fileBytes(c.fileSize);
        test::writeFile("logo.bmp", content);
        ManageRequest request;
        request.TransType = 9;
        request.ImagePath = "logo.bmp";
        request.ImageName = "not sent";

        const std::vector<std::string> got = bodies(request, c.commType);
        // Checks the encoded length as sent. 3000 bytes are 1000 groups of three and give 4000
        // characters; 1000 bytes are 333 groups and one byte over, which gives 334 times 4, or
        // 1336.
        for (const std::string& body : got)
            EXPECT_EQ(split(body, common::FS).at(3).size(), c.pieceSize == 3000 ? 4000u : 1336u);
        std::vector<UploadFrame> frames = uploadFrames(got);
        // Fatal because the loop below uses the frame index on offsets and flags.
        ASSERT_EQ(frames.size(), c.offsets.size());
        std::string joined;
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].offset, c.offsets[i]);
            EXPECT_EQ(frames[i].flag, c.flags[i]);
            EXPECT_EQ(frames[i].data.size(), c.pieceSize);
            joined += frames[i].data;
        }
        // The file, then zero bytes up to the full piece.
        std::string expected = content;
        // Every frame is full, the last one included, so the total is frames times piece size: 3
        // times 1000 for the 2500 byte file, which adds 500 zero bytes.
        expected.resize(frames.size() * c.pieceSize, '\0');
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing thousands of binary
        // bytes.
        EXPECT_TRUE(joined == expected);
    }
    EXPECT_TRUE(packerRecords().empty());
}

TEST_F(PackManage, UploadWithNothingToSendIsAReadError) {
    test::writeFile("empty.bmp", "");
    fs::create_directory("folder");
    // Neither a FIFO (the open would block for ever) nor an endless device is read.
    const bool fifos = test::makeFifo("fifo.bmp");  // Windows has none
    test::writeFile("huge.bmp", "");
    fs::resize_file("huge.bmp", imageupload::kMaxImageBytes + 1);  // sparse: costs no disk
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty path", ""},
        {"missing file", "missing.bmp"},
        {"empty file", "empty.bmp"},
        {"a folder", "folder"},
        {"a FIFO", "fifo.bmp"},
        {"an endless device", "/dev/zero"},
        {"larger than the bound", "huge.bmp"},
    };
    for (const auto& [label, path] : cases) {
        SCOPED_TRACE(label);
        if (path == "fifo.bmp" && !fifos) continue;
        fs::remove(test::todaysLogFile());
        ManageRequest request;
        request.TransType = 9;
        request.ImagePath = path;
        std::vector<std::string> buf = {"earlier"};
        EXPECT_EQ(packManage::pack(&request, buf, imageupload::kPieceSize), -996);
        EXPECT_EQ(buf, std::vector<std::string>{"earlier"});
        const std::vector<std::string> records = packerRecords();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back(), "Velquin::packManage::packItems: read Data error");
    }
}

TEST_F(PackManage, ReadImageToArrayResults) {
    test::writeFile("small.bin", "abc");
    std::vector<std::string> packs = {"kept"};
    // An empty path and a file that cannot be found have different codes at this level, though
    // pack turns both into -996. Neither may touch the list.
    EXPECT_EQ(imageupload::readImageToArray("", 3000, packs), -2);
    EXPECT_EQ(imageupload::readImageToArray("missing.bin", 3000, packs), -1);
    EXPECT_EQ(packs, std::vector<std::string>{"kept"});
    // The file is exactly one piece long, so no padding is added and the result is the plain
    // encoding of "abc".
    EXPECT_EQ(imageupload::readImageToArray("small.bin", 3, packs), 0);
    // The encoded piece goes behind what was there before. The extra parentheses stop the macro
    // from taking the comma inside the braces as an argument separator.
    EXPECT_EQ(packs, (std::vector<std::string>{"kept", "YWJj"}));
}

TEST_F(PackManage, Base64MatchesTheStandardVectors) {
    // Lengths 0 to 6 cover all remainders modulo three. The last row gives its length because it
    // starts with a zero byte; its bits form the values 0, 15, 63 and 62, so it reaches both "+"
    // and "/" and bytes above 7F.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(out);
        EXPECT_EQ(imageupload::base64(in), out);
    }
}

}  // namespace
}  // namespace velquin
