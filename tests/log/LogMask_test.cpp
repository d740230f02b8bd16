#include "log/LogMask.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "log/Log.h"

namespace velquin {
namespace {

// Bodies are written with "|" for FS and "~" for US, then logged the way the links log a
// frame: "Send Message =" / "Receive Message =" + bracketText(frame bytes).
std::string wire(std::string_view marked) {
    std::string out(marked);
    for (char& c : out) {
        if (c == '|') c = '\x1c';
        if (c == '~') c = '\x1f';
    }
    return out;
}

char lrc(std::string_view bytes) {
    char x = 0;
    for (char c : bytes) x = static_cast<char>(x ^ c);
    return x;
}

std::string stars(size_t n) {
    return std::string(n, '*');
}

// A request frame STX body ETX LRC as logged; the LRC is always that of the original body,
// because masking changes the logged text, not the frame that was sent.
std::string sent(std::string_view body, std::string_view original = {}) {
    if (original.empty()) original = body;
    std::string text = "\x02" + wire(body) + "\x03";
    std::string check(1, lrc(wire(original) + "\x03"));
    return "Send Message =" + Log::bracketText(text) + Log::bracketText(check);
}

// A reply frame STX flag FS body ETX LRC as logged.
std::string received(char flag, std::string_view body, std::string_view original = {}) {
    if (original.empty()) original = body;
    std::string head = std::string(1, flag) + "\x1c";
    std::string text = "\x02" + head + wire(body) + "\x03";
    std::string check(1, lrc(head + wire(original) + "\x03"));
    return "Receive Message =" + Log::bracketText(text) + Log::bracketText(check);
}

// Track and account texts used by the account input replies, with their masked forms.
const std::string kTrack1 = "%B4111111111111111^DOE/JOHN^2512101?";
const std::string kTrack1Masked = stars(14) + "1111" + stars(18);
const std::string kTrack2 = ";4111111111111111=2512101?";
const std::string kTrack2Masked = stars(13) + "1111" + stars(9);
const std::string kTrack3 = ";;4111111111111111=2512?";
const std::string kTrack3Masked = stars(14) + "1111" + stars(6);
const std::string kPan = "4111111111111111";
const std::string kPanMasked = stars(12) + "1111";

struct Row {
    std::string label;
    std::vector<std::string> messages;  // logged one after another by one masker
    std::vector<std::string> expected;
};

void runRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_EQ(row.messages.size(), row.expected.size());
        LogMasker masker;
        for (size_t i = 0; i < row.messages.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "message " << i);
            EXPECT_EQ(masker.mask(row.messages[i]), row.expected[i]);
        }
    }
}

TEST(LogMasker, PaymentRequests) {
    const std::string t00 = "T00|1.40|01|100|4111111111111111~1225~123|1|||";
    const std::string t02Last = "T02|1.40|01|100|5500000000000004~0926";
    const std::string t12 = "T12|1.40|01|100|1~021000021~123456789~100123~0|1";
    const std::string adds =
        "T00|1.40|04|100|~~|1|||ORIGPAN=4111111111111111~ORIGEXPIRYDATE=1225~TABLE=5|x";
    const std::string t10Last = "T10|1.40|01|100||ORIGPAN=5500000000000004";
    runRows({
        {"T00 with 16-digit account, expiry and CVV",
         {sent(t00)},
         {sent("T00|1.40|01|100|" + kPanMasked + "~****~***|1|||", t00)}},
        {"T00 with a four-digit account and no expiry or CVV",
         {sent("T00|1.40|01|100|1234~~|1")},
         {sent("T00|1.40|01|100|1234~~|1")}},
        {"T02 whose account group is the last field",
         {sent(t02Last)},
         {sent("T02|1.40|01|100|" + stars(12) + "0004~****", t02Last)}},
        {"T12 check group: routing, account and check number",
         {sent(t12)},
         {sent("T12|1.40|01|100|1~*****0021~*****6789~**0123~0|1", t12)}},
        {"T00 additional group with ORIGPAN and ORIGEXPIRYDATE",
         {sent(adds)},
         {sent("T00|1.40|04|100|~~|1|||ORIGPAN=" + kPanMasked + "~ORIGEXPIRYDATE=****~TABLE=5|x",
               adds)}},
        {"T10 ending with the additional group",
         {sent(t10Last)},
         {sent("T10|1.40|01|100||ORIGPAN=" + stars(12) + "0004", t10Last)}},
        {"T12 additional group",
         {sent("T12|1.40|01|100|1~021000021~123456789|1||ORIGPAN=4111111111111111")},
         {sent("T12|1.40|01|100|1~*****0021~*****6789|1||ORIGPAN=" + kPanMasked,
               "T12|1.40|01|100|1~021000021~123456789|1||ORIGPAN=4111111111111111")}},
        {"A28 account number",
         {sent("A28|1.40|4111111111111111|1|2")},
         {sent("A28|1.40|" + kPanMasked + "|1|2", "A28|1.40|4111111111111111|1|2")}},
    });
}

// The EMV completion steps carry issuer data (scripts may hold an enciphered PIN) and the
// TLV data set on the terminal may hold the card's tags: masked whole, US included (one
// "*" per character of the logged text, so "[1f]" gives four).
TEST(LogMasker, ManagementRequestsWithEmvData) {
    const std::string a42 =
        "A42|1.40|01|01|0|00|AB12|910A11223344556677881234|72~0586~01|71~05|Title|TABLE=1";
    const std::string a48 = "A48|1.40|1|5A0841111111111111115F24032512|TABLE=1";
    const std::string a52 = "A52|1.40|910A1122|72058601|7105|TABLE=1";
    const std::string a46 = "A46|1.40|1|5A~5F24|";
    runRows({
        {"A42 issuer authentication data and scripts",
         {sent(a42)},
         {sent("A42|1.40|01|01|0|00|AB12|" + stars(24) + "|" + stars(16) + "|" + stars(8) +
                   "|Title|TABLE=1",
               a42)}},
        {"A48 EMV data", {sent(a48)}, {sent("A48|1.40|1|" + stars(30) + "|TABLE=1", a48)}},
        {"A48 EMV data as the last field",
         {sent("A48|1.40|1|5A084111111111111111")},
         {sent("A48|1.40|1|" + stars(20), "A48|1.40|1|5A084111111111111111")}},
        {"A52 issuer data", {sent(a52)}, {sent("A52|1.40|********|********|****|TABLE=1", a52)}},
        {"A46 tag list is no card data", {sent(a46)}, {sent(a46)}},
    });
}

TEST(LogMasker, PaymentAndManagementReplies) {
    const std::string t01 =
        "T01|1.40|000000|OK|host|01|100~0|4111111111111111~1~1225~~~5500000000000004~01|1~2";
    const std::string t13 = "T13|1.40|000000|OK|host|01|100|~~123456789~|1";
    const std::string a29 = "A29|1.40|000000|OK|8F3A9B2C11D4E5F6|FFFF9876543210E00001";
    const std::string a29Last = "A29|1.40|000000|OK|8F3A";
    const std::string a37 = "A37|1.40|000000|OK|secret text";
    const std::string a41 = "A41|1.40|000000|OK|0|1|8F3A9B2C11D4E5F6|ksn|emv";
    runRows({
        {"T01 account, expiry and new account",
         {received('0', t01)},
         {received('0',
                   "T01|1.40|000000|OK|host|01|100~0|" + kPanMasked + "~1~****~~~" + stars(12) +
                       "0004~01|1~2",
                   t01)}},
        {"T13 check account",
         {received('0', t13)},
         {received('0', "T13|1.40|000000|OK|host|01|100|~~*****6789~|1", t13)}},
        {"A29 PIN block followed by the KSN",
         {received('0', a29)},
         {received('0', "A29|1.40|000000|OK|" + stars(16) + "|FFFF9876543210E00001", a29)}},
        {"A29 PIN block as the last field",
         {received('0', a29Last)},
         {received('0', "A29|1.40|000000|OK|****", a29Last)}},
        {"A37 typed text",
         {received('0', a37)},
         {received('0', "A37|1.40|000000|OK|" + stars(11), a37)}},
        {"A41 PIN block",
         {received('0', a41)},
         {received('0', "A41|1.40|000000|OK|0|1|" + stars(16) + "|ksn|***", a41)}},
    });
}

TEST(LogMasker, AccountInputReplies) {
    const std::string a31 = "A31|1.40|000000|OK|2|" + kTrack1 + "|" + kTrack2 + "|" + kTrack3 +
                            "|" + kPan + "|2512|qr|ksn";
    const std::string a31Masked = "A31|1.40|000000|OK|2|" + kTrack1Masked + "|" + kTrack2Masked +
                                  "|" + kTrack3Masked + "|" + kPanMasked + "|****|qr|ksn";
    // Track 2 starts in the second frame: the first ends with FS, ETX.
    const std::string a51First = "A51|1.40|000000|OK|2|" + kTrack1 + "|";
    const std::string a51Second = kTrack2 + "||" + kPan + "|2512|qr|ksn|emv";
    runRows({
        {"A31 in one frame", {received('0', a31)}, {received('0', a31Masked, a31)}},
        {"the same A31 received twice",
         {received('0', a31), received('0', a31)},
         {received('0', a31Masked, a31), received('0', a31Masked, a31)}},
        {"A51 in two frames, track 2 in the second",
         {received('1', a51First), received('0', a51Second)},
         {received('1', "A51|1.40|000000|OK|2|" + kTrack1Masked + "|", a51First),
          received('0', kTrack2Masked + "||" + kPanMasked + "|****|qr|ksn|***", a51Second)}},
        {"a track without separator is masked whole",
         {received('0', "A31|1.40|000000|OK|2|ABCDEFG|||1234|09|qr|ksn")},
         {received('0', "A31|1.40|000000|OK|2|*******|||1234|**|qr|ksn",
                   "A31|1.40|000000|OK|2|ABCDEFG|||1234|09|qr|ksn")}},
        {"a masked text is masked wherever it occurs in the message",
         {received('0', "A31|1.40|000000|OK|2||||1234|12|qr|ksn")},
         {received('0', "A31|1.40|000000|OK|2||||**34|**|qr|ksn",
                   "A31|1.40|000000|OK|2||||1234|12|qr|ksn")}},
        {"an A31 reply too short to hold the account fields",
         {received('0', "A31|1.40|100001|ERROR")},
         {received('0', "A31|1.40|100001|ERROR")}},
    });
}

TEST(LogMasker, MultiFrameStateFollowsTheReply) {
    LogMasker masker;
    masker.mask(received('1', "A51|1.40|000000|OK|2|" + kTrack1 + "|"));
    EXPECT_EQ(masker.g_command, "A51");
    EXPECT_EQ(masker.g_seq, 0);
    EXPECT_EQ(masker.g_fs_count, 6);  // seven FS, the first ends the head
    EXPECT_EQ(masker.g_track1Flag, 1);
    EXPECT_EQ(masker.g_track2Flag, 0);

    masker.mask(received('0', kTrack2 + "||" + kPan + "|2512"));
    EXPECT_EQ(masker.g_command, "");  // the last frame ends the reply
    EXPECT_EQ(masker.g_seq, 1);
    EXPECT_EQ(masker.g_fs_count, 9);
    EXPECT_EQ(masker.g_track2Flag, 1);

    // The next reply starts afresh.
    masker.mask(received('0', "A37|1.40|000000|OK|abc"));
    EXPECT_EQ(masker.g_seq, 0);
    EXPECT_EQ(masker.g_fs_count, 0);
    EXPECT_EQ(masker.g_track1Flag, 0);
    EXPECT_EQ(masker.g_track2Flag, 0);
}

TEST(LogMasker, EveryPaymentReplyWithAnAccountGroup) {
    std::vector<Row> rows;
    for (std::string command : {"T01", "T03", "T05", "T07", "T09"}) {
        const std::string body = command + "|1.40|000000|OK|host|01|100|6011000990139424~0~0327|1";
        rows.push_back(
            {command,
             {received('0', body)},
             {received('0', command + "|1.40|000000|OK|host|01|100|" + stars(12) + "9424~0~****|1",
                       body)}});
    }
    // Replies without an account group keep the same text.
    const std::string t11 = "T11|1.40|000000|OK|host|01|100|6011000990139424~0~0327|1";
    rows.push_back({"T11", {received('0', t11)}, {received('0', t11)}});
    runRows(rows);
}

TEST(LogMasker, ReportRepliesAndEmvDataCarryCardData) {
    // R03: records, record number, host, tender, type, original type, amount, account,
    // trace, cashier, commercial, check, additional. R05: host, tender, type, amount,
    // account, trace.
    const std::string r03 = "R03|1.40|000000|OK|2|1|host|01|01||100|4111111111111111~0~1225~~~" +
                            std::string("5500000000000004~01|ref|c~s|po|~~123456789~|x=1");
    const std::string r05 = "R05|1.40|000000|OK|host|01|01|100|6011000990139424~0~0327|ref";
    const std::string a43 = "A43|1.40|000000|OK|0|1|5A0841111111111111115F24032512|k=v";
    const std::string a47 = "A47|1.40|000000|OK|5A084111111111111111|k=v";
    runRows({
        {"R03 account group and check account",
         {received('0', r03)},
         {received('0',
                   "R03|1.40|000000|OK|2|1|host|01|01||100|" + kPanMasked + "~0~****~~~" +
                       stars(12) + "0004~01|ref|c~s|po|~~*****6789~|x=1",
                   r03)}},
        {"R05 account group",
         {received('0', r05)},
         {received('0', "R05|1.40|000000|OK|host|01|01|100|" + stars(12) + "9424~0~****|ref",
                   r05)}},
        {"A43 EMV data",
         {received('0', a43)},
         {received('0', "A43|1.40|000000|OK|0|1|" + stars(30) + "|k=v", a43)}},
        {"A47 EMV data",
         {received('0', a47)},
         {received('0', "A47|1.40|000000|OK|" + stars(20) + "|k=v", a47)}},
    });
}

// A frame boundary inside a field: the part before it is masked whole where the last four
// characters are kept (they are not known yet), the rest is masked as the same field.
TEST(LogMasker, FieldCutByAFrameBoundaryIsMaskedWhole) {
    const std::string t01Head = "T01|1.40|000000|OK|host|01|100|";
    runRows({
        {"account number cut in a payment reply",
         {received('1', t01Head + "41111111"), received('0', "11111111~1~1225|ref")},
         {received('1', t01Head + stars(8), t01Head + "41111111"),
          received('0', "****1111~1~****|ref", "11111111~1~1225|ref")}},
        {"expiry cut, then the new account number",
         {received('1', t01Head + kPan + "~1~12"), received('0', "25~~~5500000000000004|x")},
         {received('1', t01Head + kPanMasked + "~1~**", t01Head + kPan + "~1~12"),
          received('0', "**~~~" + stars(12) + "0004|x", "25~~~5500000000000004|x")}},
        {"track 1 cut before its separator",
         {received('1', "A31|1.40|000000|OK|2|%B41111111"),
          received('0', "11111111^DOE/JOHN^2512101?|" + kTrack2 + "||" + kPan + "|2512")},
         {received('1', "A31|1.40|000000|OK|2|" + stars(10), "A31|1.40|000000|OK|2|%B41111111"),
          received('0', "****1111" + stars(18) + "|" + kTrack2Masked + "||" + kPanMasked + "|****",
                   "11111111^DOE/JOHN^2512101?|" + kTrack2 + "||" + kPan + "|2512")}},
        {"track 2 cut after its separator, in three frames",
         {received('1', "A51|1.40|000000|OK|2||;4111111111111111=25"), received('1', "12101"),
          received('0', "?||" + kPan + "|2512")},
         {received('1', "A51|1.40|000000|OK|2||" + stars(13) + "1111***",
                   "A51|1.40|000000|OK|2||;4111111111111111=25"),
          received('1', "*****", "12101"),
          received('0', "*||" + kPanMasked + "|****", "?||" + kPan + "|2512")}},
        {"a cut PIN block",
         {received('1', "A29|1.40|000000|OK|8F3A9B"), received('0', "2C11D4E5F6|ksn")},
         {received('1', "A29|1.40|000000|OK|******", "A29|1.40|000000|OK|8F3A9B"),
          received('0', stars(10) + "|ksn", "2C11D4E5F6|ksn")}},
    });
}

// Every cut of a reply into two or three frames, logged as the byte links log them (STX to
// LRC) and as the serial link logs a later packet (flag to ETX): no six digits in a row of
// the account number, no expiry date, no name from a track in any record.
TEST(LogMasker, NoCutOfAReplyRevealsItsCardData) {
    const std::string pan = "4000056655665556";
    const std::vector<std::string> bodies = {
        "T01|1.40|000000|OK|host|01|100|" + pan + "~1~0931~~~" + pan + "~01|ref",
        "R03|1.40|000000|OK|2|1|host|01|01||100|" + pan + "~0~0931~~~" + pan + "|ref|||~~" + pan +
            "~|x",
        "R05|1.40|000000|OK|host|01|01|100|" + pan + "~0~0931|ref",
        "A51|1.40|000000|OK|2|%B" + pan + "^ROE/JANE^0931101?|;" + pan + "=0931101?|;;" + pan +
            "=0931?|" + pan + "|0931|qr|ksn|5A08" + pan + "5F24030931",
        // The original card of a return, and card numbers where no rule names them.
        "T01|1.40|000000|OK|host|01|100||ref||||ORIGPAN=" + pan + "~ORIGEXPIRYDATE=0931",
        "T13|1.40|000000|OK|host|01|100|~~123~|ref|ORIGPAN=" + pan + "~ORIGEXPIRYDATE=0931",
        "R03|1.40|000000|OK|1|1|host|01|01||100||ref|||||ORIGPAN=" + pan + "~ORIGEXPIRYDATE=0931",
        "R05|1.40|000000|OK|host|01|01|100||ref|ORIGPAN=" + pan + "~ORIGEXPIRYDATE=0931",
        "T01|1.40|000000|CARD " + pan + "|host~" + pan + "|01|100||ref||||NOTE=" + pan,
        "B01|1.40|000000|OK|host|1=2|100=200|20240305140709|tid|mid|X=" + pan + "~" + pan,
    };
    auto leaks = [&](const std::string& text) {
        for (size_t i = 0; i + 6 <= pan.size() - 4 + 5; ++i)
            if (text.find(pan.substr(i, 6)) != std::string::npos) return true;
        return text.find("0931") != std::string::npos || text.find("ROE") != std::string::npos;
    };
    auto serialPacket = [](char flag, const std::string& body) {
        return "Receive Message =" +
               Log::bracketText(std::string(1, flag) + "\x1c" + wire(body) + "\x03");
    };
    for (const std::string& body : bodies) {
        for (size_t cut = 1; cut < body.size(); ++cut) {
            for (size_t second = cut; second <= body.size(); second += 7) {
                const std::string parts[] = {body.substr(0, cut), body.substr(cut, second - cut),
                                             body.substr(second)};
                for (bool serial : {false, true}) {
                    LogMasker masker;
                    std::string all;
                    for (int i = 0; i < 3; ++i) {
                        const char flag = i < 2 ? '1' : '0';
                        all += masker.mask(serial && i > 0 ? serialPacket(flag, parts[i])
                                                           : received(flag, parts[i]));
                        all += '\n';
                    }
                    if (leaks(all)) {
                        ADD_FAILURE() << "cut at " << cut << " and " << second
                                      << (serial ? " (serial)" : "") << ":\n"
                                      << all;
                        return;
                    }
                }
            }
        }
    }
}

// The original card of a return (ORIGPAN, ORIGEXPIRYDATE) in every reply that can carry it,
// and the fail-closed rule: a card number (13 to 19 digits passing the Luhn check) keeps its
// last four digits wherever no rule names its field, but in the fields the allow-list names
// (reference, trace, batch, time, id and token fields), which stay as they are.
TEST(LogMasker, OriginalCardAndCardNumbersNoRuleNames) {
    const std::string orig = "ORIGPAN=4000056655665556~ORIGEXPIRYDATE=0931";
    const std::string origMasked = "ORIGPAN=" + stars(12) + "5556~ORIGEXPIRYDATE=****";
    const std::string t13 = "T13|1.40|000000|OK|host|01|100|~~123456789~|1~2|" + orig;
    const std::string r03 = "R03|1.40|000000|OK|1|1|host|01|01||100||ref|||||" + orig;
    const std::string r05 = "R05|1.40|000000|OK|host|01|01|100||ref|" + orig;
    // Result text, host group (trace and batch number safe), traces (all safe), additional
    // items: a token (safe), a key no table knows, the original card.
    const std::string t01 =
        "T01|1.40|000000|DECLINED 4012888888881881|h~m~a~c~5500000000000004~6011111111111117|"
        "01|100||3530111333300000~378282246310005~5105105105105100||||TOKEN=4222222222222~"
        "NOTE=4111111111111111~" +
        orig;
    const std::string t01Masked =
        "T01|1.40|000000|DECLINED " + stars(12) +
        "1881|h~m~a~c~5500000000000004~6011111111111117|"
        "01|100||3530111333300000~378282246310005~5105105105105100||||TOKEN=4222222222222~"
        "NOTE=" +
        kPanMasked + "~" + origMasked;
    // Time stamp, TID and MID stay; an unknown key and a field beyond the layout do not.
    const std::string b01 =
        "B01|1.40|000000|OK|h|1=2|100=200|4012888888881881|5500000000000004|378282246310005|"
        "X=4111111111111111|6011111111111117";
    const std::string b01Masked =
        "B01|1.40|000000|OK|h|1=2|100=200|4012888888881881|5500000000000004|378282246310005|X=" +
        kPanMasked + "|" + stars(12) + "1117";
    // The KSN stays; a reply no table knows is searched whole; a Luhn-failing number and
    // runs of 12 and 20 digits are no card numbers.
    const std::string a29 = "A29|1.40|000000|OK|8F3A|4111111111111111";
    const std::string other =
        "T98|4111111111111111|4111111111111112|123456789012|" + std::string("41111111111111111111");
    runRows({
        {"T13 original card",
         {received('0', t13)},
         {received('0', "T13|1.40|000000|OK|host|01|100|~~*****6789~|1~2|" + origMasked, t13)}},
        {"R03 original card",
         {received('0', r03)},
         {received('0', "R03|1.40|000000|OK|1|1|host|01|01||100||ref|||||" + origMasked, r03)}},
        {"R05 original card beyond its layout",
         {received('0', r05)},
         {received('0', "R05|1.40|000000|OK|host|01|01|100||ref|" + origMasked, r05)}},
        {"T01 fields no rule names", {received('0', t01)}, {received('0', t01Masked, t01)}},
        {"B01 fields no rule names", {received('0', b01)}, {received('0', b01Masked, b01)}},
        {"A29 KSN", {received('0', a29)}, {received('0', "A29|1.40|000000|OK|****|" + kPan, a29)}},
        {"an unknown reply",
         {received('0', other)},
         {received('0',
                   "T98|" + kPanMasked + "|4111111111111112|123456789012|" + "41111111111111111111",
                   other)}},
        {"the key of the original card cut between frames",
         {received('1', "T01|1.40|000000|OK|host|01|100||ref||||ORIG"),
          received('1', "PAN=4000056655665556~ORIGEXPIRYDATE=09"), received('0', "31~X=1")},
         {received('1', "T01|1.40|000000|OK|host|01|100||ref||||ORIG"),
          received('1', "PAN=" + stars(12) + "5556~ORIGEXPIRYDATE=**",
                   "PAN=4000056655665556~ORIGEXPIRYDATE=09"),
          received('0', "**~X=1", "31~X=1")}},
        {"a card number cut in a result text, and a reference number cut in its field",
         {received('1', "T01|1.40|000000|CARD 4111111"),
          received('0', "111111111 OK|h|01|100||35301113|33300000")},
         {received('1', "T01|1.40|000000|CARD " + stars(7), "T01|1.40|000000|CARD 4111111"),
          received('0', "*****1111 OK|h|01|100||35301113|33300000",
                   "111111111 OK|h|01|100||35301113|33300000")}},
    });
}

TEST(LogMasker, MessagesThatAreNoFramesPassUnchanged) {
    const std::string frame = Log::bracketText(wire("\x02T00|1.40|01|100|4111111111111111~1225|"));
    const std::string rows[] = {
        "Frame " + frame,                          // contains T00 but is not a logged frame
        "send Message =" + frame,                  // the prefix is case-sensitive
        "Receive Message =[06]",                   // a control byte
        "Send Message =[04]",                      // no FS: no command
        "Receive Message =T01[1c]1.40[1c]411111",  // no STX
        "Receive Message =[02][1c]A31",            // no packet flag
        "Receive Message",                         // shorter than the prefix
        "",
    };
    for (const std::string& message : rows) {
        SCOPED_TRACE(message);
        LogMasker masker;
        EXPECT_EQ(masker.mask(message), message);
        EXPECT_EQ(masker.g_command, "");
    }
}

TEST(LogMasker, ReceivedTextNoRuleCanPlaceKeepsNoAccountNumberWhole) {
    // Noise, and frames without the packet flag (a terminal that does not speak the
    // protocol): the field walker cannot place their fields, so every run of 13 or more
    // digits keeps its last four; shorter runs, as amounts and codes are, stay.
    const std::string reply = "T01|1.40|000000|OK|00~APPROVED|01|100|" + kPan + "~0~1230|";
    const std::string replyMasked =
        "T01|1.40|000000|OK|00~APPROVED|01|100|" + kPanMasked + "~0~1230|";
    runRows({
        {"a payment reply without its packet flag",
         {"Receive Message =" + Log::bracketText("\x02" + wire(reply) + "\x03" + "x")},
         {"Receive Message =" + Log::bracketText("\x02" + wire(replyMasked) + "\x03" + "x")}},
        {"a track sent as noise",
         {"Receive Message =" + kTrack2},
         {"Receive Message =;" + stars(12) + "1111=2512101?"}},
        {"noise before a frame",
         {"Receive Message =" + kPan + Log::bracketText(wire("\x020|T01|1.40|000000|OK\x03")) +
          "x"},
         {"Receive Message =" + kPanMasked +
          Log::bracketText(wire("\x020|T01|1.40|000000|OK\x03")) + "x"}},
        {"thirteen digits and twelve",
         {"Receive Message =1234567890123 123456789012"},
         {"Receive Message =*********0123 123456789012"}},
    });
}

}  // namespace
}  // namespace velquin
