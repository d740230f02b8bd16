// Credit sales end to end: the real library against the simulated terminal over loopback
// TCP, from the PaymentRequest to the filled PaymentResponse and the stored signature.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/Script.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/LocalTcp.h"
#include "support/PictureDecode.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

// FS parts the fields of a message, US the parts within one field. They are separate strings so
// that a hex escape cannot swallow digits that follow it, as in "\x1c1.40".
const std::string FS = "\x1c";
const std::string US = "\x1f";

class PaymentEndToEnd : public test::InTempDir {
  protected:
    sim::Terminal terminal;
    sim::TcpServer server{terminal};
    Velquin pos;

    // The base SetUp runs first, so the temporary directory is in place before the library is
    // used. The tests share this sale of 100 and differ in the script they add before
    // ProcessTrans.
    void SetUp() override {
        InTempDir::SetUp();
        pos.setCommSetting(test::localTcp(server.port()));
        PaymentRequest sale;
        sale.TenderType = PaymentRequest::ParseTenderType("CREDIT");
        sale.TransType = PaymentRequest::ParseTransType("SALE");
        sale.Amount = "100";
        pos.setPaymentRequest(sale);
    }
};

// Adds no script, so the terminal gives its default answer, which is an approval.
TEST_F(PaymentEndToEnd, ApprovedCreditSale) {
    const ProcessTransResult& result = pos.ProcessTrans();
    ASSERT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;
    EXPECT_EQ(result.Msg, "SUCC");

    ASSERT_TRUE(terminal.recorder().waitForRequests(1, std::chrono::seconds(10)));
    std::string frame = terminal.recorder().requests().at(0);
    // rfind with position 0 can match at the start alone, which makes it a prefix test. SALE goes
    // out as "01", and the rest of the frame is left unchecked.
    EXPECT_EQ(frame.rfind("\x02T00" + FS + "1.40" + FS + "01" + FS + "100", 0), 0u);

    const PaymentResponse* response = pos.getPaymentResponse();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->ResultCode, "000000");
    EXPECT_EQ(response->ApprovedAmount, "100");
    EXPECT_EQ(response->AuthCode, "123456");
    EXPECT_EQ(response->CardType, "VISA");
    EXPECT_TRUE(response->ExtData.has_value());
}

// A decline is still a reply that was received and unpacked, so Code is OK and Msg is SUCC. The
// host's decision is found in ResultCode.
TEST_F(PaymentEndToEnd, DeclinedSaleIsUnderstood) {
    terminal.addScript(sim::standardExchange(sim::declined("100001", "DECLINE")));
    const ProcessTransResult& result = pos.ProcessTrans();
    EXPECT_EQ(result.Code, ProcessTransResultCode::OK);
    EXPECT_EQ(result.Msg, "SUCC");
    ASSERT_NE(pos.getPaymentResponse(), nullptr);
    EXPECT_EQ(pos.getPaymentResponse()->ResultCode, "100001");
    EXPECT_EQ(pos.getPaymentResponse()->ResultTxt, "DECLINE");
}

TEST_F(PaymentEndToEnd, ReturnedSignatureIsStoredWithItsPicture) {
    const std::string reply = "T01" + FS + "1.40" + FS + "000000" + FS + "OK" + FS + "000000" + US +
                              "APPROVED" + US + "123456" + FS + "01" + FS + "100" + FS + "" + FS +
                              "12" + US + "" + US + "20261222101010" + FS + FS + FS + FS +
                              "SIGNDATA=10,10^40,30^0,65535^60,20^";
    terminal.addScript(sim::standardExchange(sim::fixedBody(reply)));
    ASSERT_EQ(pos.ProcessTrans().Code, ProcessTransResultCode::OK);

    const PaymentResponse* response = pos.getPaymentResponse();
    ASSERT_NE(response, nullptr);
    ASSERT_TRUE(response->SigFileName.has_value());
    std::filesystem::path file = *response->SigFileName;
    EXPECT_EQ(file, std::filesystem::path("img/receipt/20261222101010_0012"));
    EXPECT_EQ(test::readFile(file), "10,10^40,30^0,65535^60,20^");

    std::string png = test::readFile(file.string() + ".PNG");
    ASSERT_FALSE(png.empty());
    const auto picture = test::decodePicture(png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 71);  // the points' span plus the margins
    EXPECT_EQ(picture->height, 41);
}

}  // namespace
}  // namespace velquin
