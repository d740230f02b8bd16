// The five links of the built library, through its public API only, against a velquin-sim
// in another process: on Windows the DLL under wine talking to the Linux simulator over
// 127.0.0.1 and, for the serial link, over a wine COM port mapped to the simulator's
// pseudo-terminal. tests/windows/with-sim starts the simulator and names its links in the
// environment (VELQUIN_TEST_*); without them every case is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "velquin/velquin.h"

namespace velquin {
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct Link {
    const char* type;      // CommType
    const char* portName;  // the environment variable naming its port
};
const std::vector<Link> kLinks = {{"TCP", "VELQUIN_TEST_TCP_PORT"},
                                  {"UART", "VELQUIN_TEST_SERIAL_PORT"},
                                  {"SSL", "VELQUIN_TEST_TLS_PORT"},
                                  {"HTTP", "VELQUIN_TEST_HTTP_PORT"},
                                  {"HTTPS", "VELQUIN_TEST_HTTPS_PORT"}};

// The settings that reach the simulator over `link`, trusting its CA.
CommSetting settingFor(const Link& link) {
    CommSetting s;
    s.setCommType(link.type);
    if (std::string(link.type) == "UART") {
        s.setSerialPort(env(link.portName));
    } else {
        s.setDestIP(env("VELQUIN_TEST_HOST"));
        s.setDestPort(env(link.portName));
    }
    s.setCAFile(env("VELQUIN_TEST_CA_FILE"));
    s.setTimeOut("30000");
    return s;
}

// Each case in a folder of its own (the library writes its log relative to the working
// directory), with the simulator's links named in the environment.
class Links : public ::testing::Test {
  protected:
    void SetUp() override {
        if (env("VELQUIN_TEST_TCP_PORT").empty()) {
            GTEST_SKIP() << "no simulator: run through tests/windows/with-sim";
        }
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        do {
            m_dir = base / ("velquin-links-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(m_dir));
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override {
        if (m_dir.empty()) return;
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

  private:
    std::filesystem::path m_dir, m_previous;
};

PaymentRequest payment(const char* trans, const std::string& amount, const std::string& ref) {
    PaymentRequest r;
    r.TenderType = PaymentRequest::ParseTenderType("CREDIT");
    r.TransType = PaymentRequest::ParseTransType(trans);
    r.Amount = amount;
    r.ECRRefNum = ref;
    return r;
}

// What went wrong, for the failure message.
std::string said(const ProcessTransResult& r) {
    return r.Msg + " / " + r.Detail;
}

TEST_F(Links, ASaleAndItsVoidAreApprovedOverEveryLink) {
    int n = 0;
    for (const Link& link : kLinks) {
        SCOPED_TRACE(link.type);
        ++n;
        Velquin pos;
        pos.setCommSetting(settingFor(link));
        const std::string amount = std::to_string(1000 + n);
        pos.setPaymentRequest(payment("SALE", amount, "S" + std::to_string(n)));
        const ProcessTransResult& sale = pos.ProcessTrans();
        ASSERT_EQ(sale.Outcome, ProcessTransOutcome::Accepted) << said(sale);
        const PaymentResponse* response = pos.getPaymentResponse();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->ResultCode.value_or(""), "000000");
        EXPECT_EQ(response->ApprovedAmount.value_or(""), amount);
        const std::string ref = response->RefNum.value_or("");
        ASSERT_FALSE(ref.empty());

        PaymentRequest voidSale = payment("VOID SALE", "", "V" + std::to_string(n));
        voidSale.OrigRefNum = ref;
        pos.setPaymentRequest(voidSale);
        const ProcessTransResult& voided = pos.ProcessTrans();
        EXPECT_EQ(voided.Outcome, ProcessTransOutcome::Accepted) << said(voided);
    }
}

// The CA file is what makes the simulator's certificate trusted: without it the handshake
// is refused before anything is sent, and the cause says so in words.
TEST_F(Links, WithoutTheCaFileTheTlsLinksRefuseTheTerminal) {
    for (const Link& link : kLinks) {
        const std::string type = link.type;
        if (type != "SSL" && type != "HTTPS") continue;
        SCOPED_TRACE(type);
        CommSetting s = settingFor(link);
        s.setCAFile("");
        Velquin pos;
        pos.setCommSetting(s);
        pos.setPaymentRequest(payment("SALE", "100", "T1"));
        const ProcessTransResult& r = pos.ProcessTrans();
        EXPECT_EQ(r.Code, ProcessTransResultCode::ERROR) << said(r);
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::NotDelivered) << said(r);
        EXPECT_NE(r.Detail.find("certificate"), std::string::npos) << said(r);
    }
}

// A refused connection says so in the system's own words on every network link (an errno
// value read as a Win32 code once gave "Unknown error" there).
TEST_F(Links, ARefusedConnectionIsNotDeliveredAndSaysWhy) {
    for (const Link& link : kLinks) {
        const std::string type = link.type;
        if (type == "UART") continue;
        SCOPED_TRACE(type);
        CommSetting s = settingFor(link);
        s.setDestPort(env("VELQUIN_TEST_REFUSING_PORT"));
        Velquin pos;
        pos.setCommSetting(s);
        pos.setPaymentRequest(payment("SALE", "100", "R1"));
        const ProcessTransResult& r = pos.ProcessTrans();
        EXPECT_EQ(r.Msg, "CONNECT ERROR") << said(r);
        EXPECT_EQ(r.Outcome, ProcessTransOutcome::NotDelivered) << said(r);
        EXPECT_NE(r.Detail.find(env("VELQUIN_TEST_REFUSING_PORT")), std::string::npos) << r.Detail;
        EXPECT_NE(r.Detail.find("refused"), std::string::npos) << r.Detail;
        EXPECT_EQ(r.Detail.find("Unknown error"), std::string::npos) << r.Detail;
    }
}

// A port that is not there fails with the system's own words for it, never a number the
// system's error table does not know.
TEST_F(Links, AMissingSerialPortIsRefusedWithItsCause) {
    CommSetting s;
    s.setCommType("UART");
    s.setSerialPort("COM250");
    s.setTimeOut("30000");
    Velquin pos;
    pos.setCommSetting(s);
    pos.setPaymentRequest(payment("SALE", "100", "P1"));
    const ProcessTransResult& r = pos.ProcessTrans();
    EXPECT_EQ(r.Msg, "OPEN PORT FAILED") << said(r);
    EXPECT_EQ(r.Outcome, ProcessTransOutcome::NotDelivered) << said(r);
    EXPECT_NE(r.Detail, "");
    EXPECT_EQ(r.Detail.find("Unknown error"), std::string::npos) << r.Detail;
}

}  // namespace
}  // namespace velquin
