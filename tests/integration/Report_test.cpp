// A local total report end to end: the real library against the simulated terminal over
// loopback TCP.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sim/Script.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/LocalTcp.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

// Runs report transactions through Velquin and checks both the request the simulated terminal
// recorded and the response the library unpacked. In each test a TcpServer puts a Terminal on a
// port, and a CommSetting for that port and a ReportRequest are set on Velquin before ProcessTrans
// runs. One test scripts a fixed reply to check the totals derived from it; the other relies on
// the terminal's default reply and goes through six report types.
class ReportEndToEnd : public test::InTempDir {};

TEST_F(ReportEndToEnd, LocalCreditTotalsAreSummed) {
    // sale 2 / 1000, forced 0, return 1 / 200 (subtracted), auth 1 / 500 (ignored), ...
    const std::string reply = std::string(
                                  "R01\x1c"
                                  "1.40\x1c"
                                  "000000\x1c"
                                  "OK\x1c"
                                  "01\x1c") +
                              "2=1000=0=0=1=200=1=500=0=0=0=0";
    sim::Terminal terminal;
    // Declared after the terminal it is built on, so it is destroyed first.
    sim::TcpServer server(terminal);
    terminal.addScript(sim::standardExchange(sim::fixedBody(reply)));

    CommSetting link = test::localTcp(server.port());
    ReportRequest request;
    request.TransType = ReportRequest::ParseTransType("LOCALTOTALREPORT");
    request.EDCType = ReportRequest::ParseEDCType("CREDIT");

    Velquin pos;
    pos.setCommSetting(link);
    pos.setReportRequest(request);
    const ProcessTransResult& result = pos.ProcessTrans();
    ASSERT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;

    // A fatal check: at(0) below needs at least one recorded request.
    ASSERT_TRUE(terminal.recorder().waitForRequests(1, std::chrono::seconds(10)));
    std::string frame = terminal.recorder().requests().at(0);
    // Skips the frame's first byte, then compares 3 + 1 + 4 + 1 + 2 = 11 bytes, separators
    // included.
    EXPECT_EQ(frame.substr(1, 11), std::string("R00\x1c"
                                               "1.40\x1c"
                                               "01"));

    const ReportResponse* response = pos.getReportResponse();
    ASSERT_NE(response, nullptr);
    // The ignored authorization still counts here: 2 sales + 0 forced + 1 return + 1 authorization
    // = 4.
    EXPECT_EQ(response->CreditCount, "4");
    // 1000 - 200 = 800; the authorization's 500 is left out.
    EXPECT_EQ(response->CreditAmount, "800");
    EXPECT_EQ(response->DebitCount, "");
    ASSERT_TRUE(response->TransTotal.has_value());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(response->TransTotal->rfind("<CreditSaleCount>2</CreditSaleCount>", 0), 0u);
}

TEST_F(ReportEndToEnd, EveryReportGoesOutAndComesBack) {
    const char* commands[] = {"R00", "R02", "R04", "R06", "R08", "R10"};
    // Types start at 1 and the array at 0, so type 3 expects commands[2], "R04".
    for (int32_t type = 1; type <= 6; ++type) {
        SCOPED_TRACE(commands[type - 1]);
        sim::Terminal terminal;  // the default responder answers with the raised command
        sim::TcpServer server(terminal);
        CommSetting link = test::localTcp(server.port());
        ReportRequest request;
        request.TransType = type;
        request.EDCType = 0;

        Velquin pos;
        pos.setCommSetting(link);
        pos.setReportRequest(request);
        const ProcessTransResult& result = pos.ProcessTrans();
        EXPECT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;
        ASSERT_TRUE(terminal.recorder().waitForRequests(1, std::chrono::seconds(10)));
        // The terminal is new in each round, so request 0 belongs to this type.
        EXPECT_EQ(terminal.recorder().requests().at(0).substr(1, 3), commands[type - 1]);
        ASSERT_NE(pos.getReportResponse(), nullptr);
        EXPECT_EQ(pos.getReportResponse()->ResultCode, "000000");
    }
}

}  // namespace
}  // namespace velquin
