// Every batch operation end to end: the real library against the simulated terminal over
// loopback TCP, from the BatchRequest to the filled BatchResponse.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sim/Script.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/Frames.h"
#include "support/LocalTcp.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using test::fields;
using test::US;

// Pairs the exact bytes expected from the library with the canned answer and a check of what was
// parsed from it.
struct BatchCase {
    const char* label;
    int32_t transType;
    std::string requestBody;  // what the terminal must receive (without STX/ETX/LRC)
    std::string replyBody;
    // A plain function pointer, so the lambdas can capture nothing and must judge by the response
    // alone.
    void (*check)(const BatchResponse&);
};

class BatchEndToEnd : public test::InTempDir {};

// The same filled request is used for each operation, so a case also shows which members its
// command sends: B00 carries the timestamp, B08 the SAF indicator. The last case gets a reply with
// nothing after the result text, which must still parse.
TEST_F(BatchEndToEnd, EveryOperationFillsItsResponse) {
    const std::vector<BatchCase> cases = {
        {"batch close", 1, fields({"B00", "1.40", "20261222", ""}),
         fields({"B01", "1.40", "000000", "OK",
                 "OK" + US + "CLOSED" + US + "A1" + US + "H1" + US + "77" + US + "12",
                 "3=1=0=0=0=0=0", "1500=250", "20261222101010", "T1", "M1", "FAILEDCOUNT=2"}),
         [](const BatchResponse& r) {
             // Counts and amounts arrive as lists joined by '=': the credit count is the first
             // entry of "3=1=0...", the debit amount the second of "1500=250".
             EXPECT_EQ(r.CreditCount, "3");
             EXPECT_EQ(r.DebitAmount, "250");
             // The batch number is the sixth US-separated part of the host field, after "77".
             EXPECT_EQ(r.BatchNum, "12");
             EXPECT_EQ(r.TID, "T1");
             EXPECT_EQ(r.BatchFailedCount, "2");
         }},
        {"force close", 2, fields({"B02", "1.40", "20261222"}),
         fields(
             {"B03", "1.40", "000000", "OK", "OK", "2", "line 1" + US + "line 2", "TS", "T", "M"}),
         [](const BatchResponse& r) {
             // Each US-separated part of the reply field becomes its own Line element, in order.
             EXPECT_EQ(r.ExtData, "<Line>line 1</Line><Line>line 2</Line>");
         }},
        {"batch clear", 3, fields({"B04", "1.40", "01"}),
         fields({"B05", "1.40", "000000", "OK", "MM_NAME=Shop"}),
         [](const BatchResponse& r) { EXPECT_EQ(r.ExtData, "<MM_Name>Shop</MM_Name>"); }},
        {"purge batch", 4, fields({"B06", "1.40", "20261222"}),
         fields({"B07", "1.40", "000000", "OK", "OK", "0", "", "TS", "T", "M"}),
         [](const BatchResponse& r) { EXPECT_EQ(r.Timestamp, "TS"); }},
        {"SAF upload", 5, fields({"B08", "1.40", "1"}),
         fields({"B09", "1.40", "000000", "OK", "10", "5000", "TS", "8", "4000", "2", "1000"}),
         [](const BatchResponse& r) {
             EXPECT_EQ(r.SAFTotalCount, "10");
             EXPECT_EQ(r.SAFUploadedAmount, "4000");
             EXPECT_EQ(r.SAFFailedTotal, "1000");
         }},
        {"delete SAF file", 6, fields({"B10", "1.40", "1"}),
         fields({"B11", "1.40", "000000", "OK", "7"}),
         [](const BatchResponse& r) { EXPECT_EQ(r.SAFDeletedCount, "7"); }},
        {"delete transaction", 7, fields({"B12", "1.40", "01", "01", "01", "", "42", "", "", ""}),
         fields({"B13", "1.40", "100023", "NOT FOUND"}),
         [](const BatchResponse& r) { EXPECT_EQ(r.ResultTxt, "NOT FOUND"); }},
    };

    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh terminal per case keeps the recorder empty, so the request at index 0 below
        // belongs to this case.
        sim::Terminal terminal;
        sim::TcpServer server(terminal);
        terminal.addScript(sim::standardExchange(sim::fixedBody(c.replyBody)));

        CommSetting link = test::localTcp(server.port());
        BatchRequest request;
        request.TransType = c.transType;
        request.Timestamp = "20261222";
        request.SAFIndicator = "1";
        request.EDCType = 1;
        // Goes out as "01", not "02": the number is translated to a code, the same one
        // getPayType(2) gives.
        request.PaymentType = 2;
        request.CardType = 1;
        request.RefNum = "42";

        Velquin pos;
        pos.setCommSetting(link);
        pos.setBatchRequest(request);
        const ProcessTransResult& result = pos.ProcessTrans();
        // OK here means that the exchange succeeded, not that the terminal agreed. Delete
        // transaction is answered with 100023 NOT FOUND and still ends in OK and SUCC; the refusal
        // shows in the response.
        EXPECT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;
        EXPECT_EQ(result.Msg, "SUCC");

        ASSERT_TRUE(terminal.recorder().waitForRequests(1, std::chrono::seconds(10)));
        std::string frame = terminal.recorder().requests().at(0);
        // Guards the unsigned subtraction below, which would wrap around for a frame shorter than
        // three bytes.
        ASSERT_GE(frame.size(), 3u);
        // Cuts off STX in front and ETX and LRC behind: a frame of 14 bytes leaves the 11 bytes of
        // the body.
        EXPECT_EQ(frame.substr(1, frame.size() - 3), c.requestBody);

        const BatchResponse* response = pos.getBatchResponse();
        // Must stop the test here, as the checks below dereference the pointer.
        ASSERT_NE(response, nullptr);
        EXPECT_TRUE(response->ResultCode.has_value());
        c.check(*response);
    }
}

}  // namespace
}  // namespace velquin
