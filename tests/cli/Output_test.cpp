// The readable summary and the JSON object printed for a transaction.
#include <gtest/gtest.h>

#include <string>

#include "velquin/ResultText.h"

namespace velquin::cli {
namespace {

// Results and responses are built by hand, passed to summaryText and jsonText, and the complete
// output is compared, so property order, separators and the closing line break are all fixed by
// the expected texts. The summary leaves out empty values and shows a line break as \n, while the
// JSON object keeps a value that was set to empty and escapes quotes as well. Both start with the
// fields of the result and continue with those of the response, if there is one. A null response
// pointer leaves the result alone in the output.
ProcessTransResult result(ProcessTransResultCode code, std::string msg,
                          ProcessTransOutcome outcome = ProcessTransOutcome::Accepted,
                          std::string detail = "") {
    ProcessTransResult r;
    r.Code = code;
    r.Msg = std::move(msg);
    r.Outcome = outcome;
    r.Detail = std::move(detail);
    return r;
}

// ExtData carries both a double quote and a line break, so this one response shows where the two
// formats differ: the summary escapes the break, the JSON escapes both.
PaymentResponse approvedSale() {
    PaymentResponse response;
    response.ResultCode = "000000";
    response.ResultTxt = "OK";
    response.AuthCode = "123456";
    response.ApprovedAmount = "100";
    response.AvsResponse = "";  // set but empty: only in the JSON
    response.ExtData = "<HostTraceNum>000001</HostTraceNum><Note a=\"1\">x\ny</Note>";
    return response;
}

TEST(CliOutput, SummaryListsEveryNonEmptyPropertyInTableOrder) {
    PaymentResponse response = approvedSale();
    // Detail and AvsResponse are empty and so have no line here. The break inside ExtData comes
    // out as a backslash and an n, which keeps each property on one line.
    EXPECT_EQ(summaryText(result(ProcessTransResultCode::OK, "SUCC"), &response),
              "Code: OK\n"
              "Msg: SUCC\n"
              "Outcome: Accepted\n"
              "ResultCode: 000000\n"
              "ResultTxt: OK\n"
              "AuthCode: 123456\n"
              "ApprovedAmount: 100\n"
              "ExtData: <HostTraceNum>000001</HostTraceNum><Note a=\"1\">x\\ny</Note>\n");
}

TEST(CliOutput, JsonIsOneObjectWithEscapedStrings) {
    PaymentResponse response = approvedSale();
    // In the raw string literals \" and \n are two characters each, which are the JSON escapes.
    // The "\n" after them is an ordinary literal and stands for the real line break that ends the
    // output.
    EXPECT_EQ(jsonText(result(ProcessTransResultCode::OK, "SUCC"), &response),
              R"({"Code":"OK","Msg":"SUCC","Outcome":"Accepted","Detail":"",)"
              R"("ResultCode":"000000","ResultTxt":"OK",)"
              R"("AuthCode":"123456","ApprovedAmount":"100","AvsResponse":"",)"
              R"("ExtData":"<HostTraceNum>000001</HostTraceNum><Note a=\"1\">x\ny</Note>"})"
              "\n");
}

TEST(CliOutput, ReportTotalsAreStringsToo) {
    ReportResponse response;
    response.ResultCode = "000000";
    response.TransTotal = "<SALE><Count>2</Count></SALE>";
    response.WrightExpressCount = "0";
    // The count "0" stays a quoted string and is not dropped as if it were empty. Report
    // properties that were not set have no key at all.
    EXPECT_EQ(jsonText(result(ProcessTransResultCode::OK, "SUCC"), &response),
              R"({"Code":"OK","Msg":"SUCC","Outcome":"Accepted","Detail":"","ResultCode":"000000",)"
              R"("TransTotal":"<SALE><Count>2</Count></SALE>","WrightExpressCount":"0"})"
              "\n");
}

TEST(CliOutput, WithoutAResponseOnlyTheResult) {
    // Each row holds both expected texts for one result, so the two formats are checked against
    // the same input.
    struct Case {
        const char* label;
        ProcessTransResult result;
        std::string summary;
        std::string json;
    };
    using O = ProcessTransOutcome;
    // Built ahead of the table because result() has no parameter for ECRRefNum, which is filled in
    // afterwards.
    ProcessTransResult sent = result(ProcessTransResultCode::TimeOut, "TIME OUT", O::Unknown,
                                     "time-out while waiting for the reply from 127.0.0.1:10009");
    sent.ECRRefNum = "VQ-1";
    const Case table[] = {
        {"error", result(ProcessTransResultCode::ERROR, "TIMEOUT SET ERROR", O::NotDelivered),
         "Code: ERROR\nMsg: TIMEOUT SET ERROR\nOutcome: NotDelivered\n",
         "{\"Code\":\"ERROR\",\"Msg\":\"TIMEOUT SET ERROR\",\"Outcome\":\"NotDelivered\","
         "\"Detail\":\"\"}\n"},
        {"time-out after the request went out", sent,
         "Code: TimeOut\nMsg: TIME OUT\nOutcome: Unknown\n"
         "Detail: time-out while waiting for the reply from 127.0.0.1:10009\nECRRefNum: VQ-1\n",
         "{\"Code\":\"TimeOut\",\"Msg\":\"TIME OUT\",\"Outcome\":\"Unknown\","
         "\"Detail\":\"time-out while waiting for the reply from 127.0.0.1:10009\","
         "\"ECRRefNum\":\"VQ-1\"}\n"},
        {"message with a quote",
         result(ProcessTransResultCode::ERROR, "bad \"x\"", O::NotDelivered, "a\nb"),
         "Code: ERROR\nMsg: bad \"x\"\nOutcome: NotDelivered\nDetail: a\\nb\n",
         "{\"Code\":\"ERROR\",\"Msg\":\"bad \\\"x\\\"\",\"Outcome\":\"NotDelivered\","
         "\"Detail\":\"a\\nb\"}\n"},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.label);
        // The response type has to be spelled out, since nullptr gives the compiler nothing to
        // deduce it from.
        EXPECT_EQ(summaryText<BatchResponse>(row.result, nullptr), row.summary);
        EXPECT_EQ(jsonText<BatchResponse>(row.result, nullptr), row.json);
    }
}

TEST(CliOutput, EmptyResponseHasOnlyTheResult) {
    // Here a response object is passed, not nullptr. Properties that were not set add no key, not
    // even one with an empty value.
    ManageResponse response;  // nothing filled
    EXPECT_EQ(jsonText(result(ProcessTransResultCode::OK, "SUCC"), &response),
              "{\"Code\":\"OK\",\"Msg\":\"SUCC\",\"Outcome\":\"Accepted\",\"Detail\":\"\"}\n");
}

}  // namespace
}  // namespace velquin::cli
