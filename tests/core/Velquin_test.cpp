#include "velquin/VelquinFacade.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/SerialDeviceName.h"
#include "core/VelquinImpl.h"
#include "platform/Net.h"
#include "support/Pty.h"
#include "support/RefusingPort.h"
#include "support/TempDir.h"
#include "transport/Resolver.h"

namespace velquin {
namespace {

using test::InTempDir;
using test::readLines;
using test::todaysLogFile;
using test::writeFile;

BatchRequest batchClose() {
    BatchRequest request;
    request.TransType = 1;
    return request;
}

CommSetting link(std::string type, std::string timeout, std::string ip = "", std::string port = "",
                 std::string serial = "") {
    CommSetting setting;
    setting.setCommType(std::move(type));
    setting.setTimeOut(std::move(timeout));
    setting.setDestIP(std::move(ip));
    setting.setDestPort(std::move(port));
    setting.setSerialPort(std::move(serial));
    return setting;
}

bool logHas(const std::string& text) {
    auto lines = readLines(todaysLogFile());
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class VelquinTest : public InTempDir {};

TEST_F(VelquinTest, WithoutSettingsATransactionStopsAtTheTimeOut) {
    Velquin pos;
    pos.setBatchRequest(batchClose());
    const ProcessTransResult& result = pos.ProcessTrans();
    EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
    EXPECT_EQ(result.Msg, "TIMEOUT SET ERROR");
}

TEST_F(VelquinTest, NoRequestIsRefusedBeforeAnyLink) {
    Velquin pos;
    pos.setCommSetting(link("TCP", "1000", "127.0.0.1", "1"));
    EXPECT_EQ(pos.ProcessTrans().Msg, "REQUESTNOTSET ERROR");
    EXPECT_TRUE(logHas("packTrans error-1002"));
}

// Each row stops at one check of the transaction sequence and shows its message.
struct SettingsCase {
    const char* label;
    CommSetting setting;
    std::string msg;
};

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
        Velquin pos;
        pos.setCommSetting(c.setting);
        pos.setBatchRequest(batchClose());
        const ProcessTransResult& result = pos.ProcessTrans();
        EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
        EXPECT_EQ(result.Msg, c.msg);
    }
}

TEST_F(VelquinTest, DeadlineFollowsTheTimeOut) {
    struct Case {
        std::string timeout;
        int32_t aheadTicks;  // -1: no limit
    };
    for (const Case& c : std::vector<Case>{{" 250 ", 2}, {"60000", 600}, {"99", 0}, {"-1", -1}}) {
        SCOPED_TRACE(c.timeout);
        Velquin pos;
        pos.setCommSetting(link("USB", c.timeout));
        pos.setBatchRequest(batchClose());
        VelquinAccess::Impl& d = VelquinAccess::impl(pos);
        pos.ProcessTrans();
        if (c.aheadTicks < 0) {
            EXPECT_EQ(d.m_end, 2147483647);
        } else {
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

// The record names the device the serial link is opened with.
TEST_F(VelquinTest, TheSerialRecordNamesTheDevice) {
    test::Pty pty;  // nobody answers on the master side
    Velquin pos;
    CommSetting serial = link("UART", "300", "", "", " " + pty.slave() + " ");
    serial.setCancelGrace("0");  // nobody answers: no wait for the cancel's answer
    pos.setCommSetting(serial);
    pos.setBatchRequest(batchClose());
    pos.ProcessTrans();
    EXPECT_TRUE(logHas("CommType = UART,SerialPort =" + pty.slave()));
}

// Stands in for the system resolver: "localhost" is 127.0.0.1, every other name is unknown.
// It records what it was asked; no test contacts a name server.
class LoopbackResolver {
  public:
    LoopbackResolver() {
        setResolveFunction([this](const std::string& name) {
            std::lock_guard lock(m_mutex);
            m_asked.push_back(name);
            Resolution r;
            if (name == "localhost") {
                r.status = Resolution::Status::Ok;
                r.addr = platform::kLoopback;
            } else {
                r.error = "Name or service not known";
            }
            return r;
        });
    }
    ~LoopbackResolver() { setResolveFunction({}); }
    LoopbackResolver(const LoopbackResolver&) = delete;
    LoopbackResolver& operator=(const LoopbackResolver&) = delete;

    std::vector<std::string> asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_asked;
};

// The facade resolves host names for TCP only; a text of four dotted parts is a mistyped
// address, never a name, so it reaches no resolver. The links connect to a port of the
// test's own that refuses them.
TEST_F(VelquinTest, OnlyTcpResolvesHostNamesAndOnlyWithoutFourParts) {
    LoopbackResolver resolver;
    test::RefusingPort refusing;
    const std::string port = std::to_string(refusing.port());
    struct Case {
        std::string type, ip, record;
    };
    const std::vector<Case> cases = {
        {"TCP", "localhost", "CommType = TCP,IP =127.0.0.1,Port =" + port},
        {"TCP", "a..b.c", "CommType = TCP,IP =a..b.c,Port =" + port},
        {"SSL", "localhost", "CommType = SSL,IP =localhost,Port =" + port},
        {"HTTP", "localhost", "CommType = HTTP,IP =localhost,Port =" + port},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + " " + c.ip);
        Velquin pos;
        pos.setCommSetting(link(c.type, "1000", c.ip, port));
        pos.setBatchRequest(batchClose());
        pos.ProcessTrans();
        EXPECT_TRUE(logHas(c.record));
    }
    const std::vector<std::string> asked = resolver.asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "a..b.c"), 0);
    EXPECT_GE(std::count(asked.begin(), asked.end(), "localhost"), 1);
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
    auto values = [](const CommSetting& s) {
        return s.getCommType() + "|" + s.getDestIP() + "|" + s.getDestPort() + "|" +
               s.getSerialPort() + "|" + s.getTimeOut() + "|" + s.getBaudRate() + "|" +
               s.getCAFile();
    };
    EXPECT_EQ(values(Velquin().getCommSetting()), "||||||");  // no file: nothing set

    writeFile("commsetting.ini", "[COMMUNICATE]\r\nIP=127.0.0.1\r\nPORT=10009\r\n");
    Velquin pos;
    EXPECT_EQ(values(pos.getCommSetting()), "UART|127.0.0.1|10009|COM1||9600|");

    pos.setCommSetting(link("TCP", "1000", "127.0.0.1", "1"));
    EXPECT_EQ(values(pos.getCommSetting()), "TCP|127.0.0.1|1||1000|9600|");
}

TEST_F(VelquinTest, TheLastRequestSetIsTheOnePacked) {
    Velquin pos;
    PaymentRequest payment;  // no tender: the payment packer refuses it
    pos.setPaymentRequest(payment);
    pos.setBatchRequest(batchClose());
    EXPECT_EQ(pos.ProcessTrans().Msg, "TIMEOUT SET ERROR");

    pos.setPaymentRequest(payment);
    EXPECT_EQ(pos.ProcessTrans().Msg.rfind("PACK ERROR", 0), 0u);
}

TEST_F(VelquinTest, EveryCallReturnsTheSameResultObject) {
    Velquin pos;
    const ProcessTransResult* first = &pos.ProcessTrans();
    EXPECT_EQ(first, &pos.ProcessTrans());
}

TEST_F(VelquinTest, AReportedStatusIsFetchedOnce) {
    Velquin pos;
    EXPECT_EQ(pos.GetReportedStatus(), -1);
    VelquinAccess::Impl& d = VelquinAccess::impl(pos);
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
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Velquin DLL Version is:V1.01.04"), std::string::npos);
    EXPECT_NE(lines[1].find("ProcessTrans Start..."), std::string::npos);
    EXPECT_NE(lines.back().find("ProcessTrans End..."), std::string::npos);
}

}  // namespace
}  // namespace velquin
