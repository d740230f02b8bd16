#include "velquin/VelquinFacade.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/SerialDeviceName.h"
#include "core/VelquinImpl.h"
#include "support/TempDir.h"
#include "support/VelquinCases.h"

namespace velquin {
namespace {

using test::batchClose;
using test::InTempDir;
using test::link;
using test::logHas;
using test::readLines;
using test::todaysLogFile;
using test::writeFile;

class VelquinTest : public InTempDir {};

// The batch request packs, so with no settings at all the time-out is the first check to fail.
TEST_F(VelquinTest, WithoutSettingsATransactionStopsAtTheTimeOut) {
    Velquin pos;
    pos.setBatchRequest(batchClose());
    const ProcessTransResult& result = pos.ProcessTrans();
    EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
    EXPECT_EQ(result.Msg, "TIMEOUT SET ERROR");
}

TEST_F(VelquinTest, NoRequestIsRefusedBeforeAnyLink) {
    Velquin pos;
    // The link is complete, so the message can only come from the missing request.
    pos.setCommSetting(link("TCP", "1000", "127.0.0.1", "1"));
    EXPECT_EQ(pos.ProcessTrans().Msg, "REQUESTNOTSET ERROR");
    EXPECT_TRUE(logHas("packTrans error-1002"));
}

// Each row stops at one check of the transaction sequence and shows its message.
struct SettingsCase {
    // A row must pass all checks before the one it aims at. For example, " 250 " with an empty
    // type shows that the blanks around the time-out were accepted, because the transaction stops
    // only at the link type.
    const char* label;
    CommSetting setting;
    std::string msg;
};

// The time-out must be a whole positive number that fits 32 bits, or -1 for no limit: 2147483648
// is one too many and -5 is refused. Link types are trimmed but case-sensitive, so " TCP " goes on
// to the address check while "tcp" is unknown.
TEST_F(VelquinTest, SettingsAreCheckedInOrderWithTheirMessages) {
    const std::vector<SettingsCase> cases = {
        {"empty time-out", link("TCP", ""), "TIMEOUT SET ERROR"},
        {"zero time-out", link("TCP", "0"), "TIMEOUT SET ERROR"},
        {"negative time-out", link("TCP", "-5"), "TIMEOUT SET ERROR"},
        {"text time-out", link("TCP", "abc"), "TIMEOUT SET ERROR"},
        {"digits then text", link("TCP", "12abc"), "TIMEOUT SET ERROR"},
        {"time-out overflow", link("TCP", "2147483648"), "TIMEOUT SET ERROR"},
        {"no limit", link("", "-1"), "COMM TYPE NOT SET"},
        {"blanks around time-out", link("", " 250 "), "COMM TYPE NOT SET"},
        {"blank link type", link("  ", "1000"), "COMM TYPE NOT SET"},
        {"lower-case link type", link("tcp", "1000"), "Communicate type not set"},
        {"mixed-case link type", link("Tcp", "1000"), "Communicate type not set"},
        {"unknown link type", link("USB", "1000"), "Communicate type not set"},
        {"trimmed link type", link(" TCP ", "1000"), "IP NOT SET"},
        {"TCP without address", link("TCP", "1000"), "IP NOT SET"},
        {"SSL without address", link("SSL", "1000"), "IP NOT SET"},
        {"HTTP without port", link("HTTP", "1000", "127.0.0.1"), "PORT NOT SET"},
        {"HTTPS bad port", link("HTTPS", "1000", "127.0.0.1", "80x"), "PORT SET ERROR"},
        {"TCP bad port", link("TCP", "1000", "127.0.0.1", "port"), "PORT SET ERROR"},
        {"serial mixed case", link("UART", "1000", "", "", "Com3"), "SERIALPORT SET ERROR"},
        {"serial colon", link("UART", "1000", "", "", "COM3:"), "SERIALPORT SET ERROR"},
        {"serial no number", link("UART", "1000", "", "", "COM"), "SERIALPORT SET ERROR"},
        {"serial relative path", link("UART", "1000", "", "", "dev/ttyS0"), "SERIALPORT SET ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new object for each row keeps settings of the row before from hiding a missing one.
        Velquin pos;
        pos.setCommSetting(c.setting);
        pos.setBatchRequest(batchClose());
        const ProcessTransResult& result = pos.ProcessTrans();
        EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
        EXPECT_EQ(result.Msg, c.msg);
    }
}

// The time-out in milliseconds becomes ticks of 100 ms, rounded down: 250 gives 2, 99 gives 0 and
// 60000 gives 600. No limit is stored as the largest 32-bit value.
TEST_F(VelquinTest, DeadlineFollowsTheTimeOut) {
    struct Case {
        std::string timeout;
        int32_t aheadTicks;  // -1: no limit
    };
    for (const Case& c : std::vector<Case>{{" 250 ", 2}, {"60000", 600}, {"99", 0}, {"-1", -1}}) {
        SCOPED_TRACE(c.timeout);
        Velquin pos;
        // "USB" passes the time-out check, which sets the deadline, and is refused right after it,
        // so the test has no link to wait for.
        pos.setCommSetting(link("USB", c.timeout));
        pos.setBatchRequest(batchClose());
        VelquinAccess::Impl& d = VelquinAccess::impl(pos);
        pos.ProcessTrans();
        if (c.aheadTicks < 0) {
            EXPECT_EQ(d.m_end, 2147483647);
        } else {
            // The timer runs on after the deadline is set, so the distance may already be one tick
            // shorter than the full time-out.
            int32_t ahead = d.m_end - d.m_t.ticks();
            EXPECT_LE(ahead, c.aheadTicks);
            EXPECT_GE(ahead, c.aheadTicks - 1);
        }
    }
}

// The device name the facade opens for each SerialPort setting; "COM1" is the default of a
// commsetting.ini without CommType.
TEST(SerialDeviceName, PortNamesBecomeDeviceNames) {
    struct Case {
        std::string port;
        std::optional<std::string> device;  // nullopt: refused
    };
    // From COM10 on, Windows opens a port only with the "\\.\" prefix. The digits are read as a
    // number, so COM03 becomes com3. The last row passes its length, 10 + 1 + 1 = 12, because the
    // text would otherwise end at the NUL and be a valid path.
    const std::vector<Case> cases = {
        {"COM1", "com1"},
        {"COM9", "com9"},
        {"COM03", "com3"},
        {" com2 ", "com2"},
        {"COM10", "\\\\.\\com10"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"Com3", std::nullopt},
        {"COM3:", std::nullopt},
        {"COM", std::nullopt},
        {"dev/ttyS0", std::nullopt},
        {std::string("/dev/pts/1\0x", 12), std::nullopt},  // a NUL byte inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(serialDeviceName(c.port), c.device);
    }
}

// A commsetting.ini without CommType means serial COM1 at 9600 baud (COM1 is com1, see
// SerialDeviceName above); no transaction runs, as it would open this machine's COM1.
TEST_F(VelquinTest, LinkDefaultsComeFromCommsettingIni) {
    writeFile("commsetting.ini", "[COMMUNICATE]\r\nTIMEOUT=60000\r\n");
    Velquin pos;
    const CommSetting setting = pos.getCommSetting();
    EXPECT_EQ(setting.getCommType(), "UART");
    EXPECT_EQ(setting.getSerialPort(), "COM1");
    EXPECT_EQ(setting.getTimeOut(), "60000");
    EXPECT_EQ(setting.getBaudRate(), "9600");
    EXPECT_EQ(VelquinAccess::impl(pos).baudRate, "9600");
}

// setCommSetting replaces the settings as a whole and does not merge them. Only the type is given
// here, so the 60000 of the file becomes empty and the 19200 goes back to 9600.
TEST_F(VelquinTest, CommSettingReplacesTheFileValues) {
    writeFile("commsetting.ini", "[COMMUNICATE]\r\nTIMEOUT=60000\r\nBAUDRATE=19200\r\n");
    Velquin pos;
    CommSetting setting;
    setting.setCommType("TCP");
    pos.setCommSetting(setting);
    pos.setBatchRequest(batchClose());
    EXPECT_EQ(pos.ProcessTrans().Msg, "TIMEOUT SET ERROR");  // the empty TimeOut replaced 60000
    EXPECT_EQ(VelquinAccess::impl(pos).baudRate, "9600");
}

TEST_F(VelquinTest, GetCommSettingGivesWhatTheNextTransactionUses) {
    // Joins seven values with six bars, so a text of bars alone means that all are empty.
    auto values = [](const CommSetting& s) {
        return s.getCommType() + "|" + s.getDestIP() + "|" + s.getDestPort() + "|" +
               s.getSerialPort() + "|" + s.getTimeOut() + "|" + s.getBaudRate() + "|" +
               s.getCAFile();
    };
    EXPECT_EQ(values(Velquin().getCommSetting()), "||||||");  // no file: nothing set

    writeFile("commsetting.ini", "[COMMUNICATE]\r\nIP=127.0.0.1\r\nPORT=10009\r\n");
    Velquin pos;
    // The file names no link type, so the serial defaults fill in UART, COM1 and 9600, but the
    // time-out has no default and stays empty.
    EXPECT_EQ(values(pos.getCommSetting()), "UART|127.0.0.1|10009|COM1||9600|");

    pos.setCommSetting(link("TCP", "1000", "127.0.0.1", "1"));
    EXPECT_EQ(values(pos.getCommSetting()), "TCP|127.0.0.1|1||1000|9600|");
}

// Packing comes before the time-out check, which tells the requests apart without any settings:
// the batch request gets as far as the time-out, the payment fails earlier with a pack error.
TEST_F(VelquinTest, TheLastRequestSetIsTheOnePacked) {
    Velquin pos;
    PaymentRequest payment;  // no tender: the payment packer refuses it
    pos.setPaymentRequest(payment);
    pos.setBatchRequest(batchClose());
    EXPECT_EQ(pos.ProcessTrans().Msg, "TIMEOUT SET ERROR");

    pos.setPaymentRequest(payment);
    // Searching backwards from position 0 tests for a prefix, so the rest of the message may
    // change freely.
    EXPECT_EQ(pos.ProcessTrans().Msg.rfind("PACK ERROR", 0), 0u);
}

// A caller may keep the reference between calls, but it then shows the result of the latest
// transaction.
TEST_F(VelquinTest, EveryCallReturnsTheSameResultObject) {
    Velquin pos;
    const ProcessTransResult* first = &pos.ProcessTrans();
    EXPECT_EQ(first, &pos.ProcessTrans());
}

TEST_F(VelquinTest, AReportedStatusIsFetchedOnce) {
    Velquin pos;
    EXPECT_EQ(pos.GetReportedStatus(), -1);
    VelquinAccess::Impl& d = VelquinAccess::impl(pos);
    // The number handed out is m_reportStatusFlag, here 3, and not the 1 in m_ReportStatus. The
    // first fetch uses it up, and -1 means that there is nothing to report.
    d.m_reportStatusFlag = 3;
    d.m_ReportStatus = 1;
    EXPECT_EQ(pos.GetReportedStatus(), 3);
    EXPECT_EQ(pos.GetReportedStatus(), -1);
}

TEST_F(VelquinTest, CancelTransRaisesTheCancelFlag) {
    Velquin pos;
    pos.CancelTrans();
    EXPECT_EQ(VelquinAccess::impl(pos).m_cancelFlag.load(), CancelState::Asked);
}

TEST_F(VelquinTest, StartAndEndRecordsFrameEachTransaction) {
    Velquin pos;
    pos.setBatchRequest(batchClose());
    pos.ProcessTrans();
    auto lines = readLines(todaysLogFile());
    // Ends the test when records are missing, before the fixed positions below are read.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Velquin DLL Version is:V1.01.04"), std::string::npos);
    EXPECT_NE(lines[1].find("ProcessTrans Start..."), std::string::npos);
    // This transaction fails at the time-out, so the end record must be written on the error path
    // too.
    EXPECT_NE(lines.back().find("ProcessTrans End..."), std::string::npos);
}

}  // namespace
}  // namespace velquin
