// The hand-over of a reply body to its family and the summary record of each family.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/VelquinImpl.h"
#include "support/Frames.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::fields;
using test::InTempDir;
using test::readLines;
using test::todaysLogFile;

// The log line that carries text, or "" when there is none.
std::string logLineWith(const std::string& text) {
    // The first match in file order wins, so a record that an earlier case also wrote would hide
    // the newer one. Tests that look for the same text repeatedly have to remove the file in
    // between.
    for (const auto& line : readLines(todaysLogFile()))
        if (line.find(text) != std::string::npos) return line;
    return "";
}

// Feeds replies straight into the Impl behind a Velquin object: a test sets the request of a
// family, and the reply body goes through unpackTrans() without anything being sent. The outcome
// is then read from m_transResult, the response pointers and the day's log file.
class DispatchTest : public InTempDir {
  protected:
    Velquin pos;
    // Refers into pos, so pos has to stay declared before it.
    VelquinAccess::Impl& d = VelquinAccess::impl(pos);

    // Requests a test has set beforehand survive initTrans(), which is why they can be assigned
    // before this call. The request frame m_sRequest is not filled here; a test that depends on it
    // sets it itself.
    void unpack(processType type, const std::string& reply) {
        d.initTrans();
        d.m_ProcessType = type;
        d.m_sResponse = reply;
        d.unpackTrans();
    }
};

// Replies under three characters are reported by their length. The others are long enough and fail
// on the first item, which has to be a letter and two digits: "T-1" has three characters, but its
// sign must not be read as part of a number.
TEST_F(DispatchTest, MalformedBodiesEndWithAnError) {
    struct Case {
        const char* label;
        std::string reply;
        std::string msg;
    };
    const std::vector<Case> cases = {
        {"two characters", "T0", "UNPACK EXCEPT LEN < 3"},
        {"empty", "", "UNPACK EXCEPT LEN < 3"},
        {"command without digits", fields({"TAB", "1.40", "000000", "OK"}), "UNPACK ERROR"},
        {"short first item", fields({"T1", "1.40", "000000", "OK"}), "UNPACK ERROR"},
        {"sign in the number", fields({"T-1", "1.40", "000000", "OK"}), "UNPACK ERROR"},
    };
    // With a request present, the error can only come from the reply; an absent request has a
    // message of its own.
    d.m_paymentrequest = PaymentRequest{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        unpack(processType::PAYMENT, c.reply);
        EXPECT_EQ(d.m_transResult.Code, ProcessTransResultCode::ERROR);
        EXPECT_EQ(d.m_transResult.Msg, c.msg);
        EXPECT_EQ(d.m_paymentresponse, nullptr);
    }
}

// The fixture is new for each test, so no request is set here. The family is chosen by
// m_ProcessType and not by the reply's letter: the T01 that reaches the payment branch first ends
// as "UNKNOWN REQUEST" under UNKNOWN.
TEST_F(DispatchTest, MissingRequestOrFamilyIsReported) {
    unpack(processType::PAYMENT, fields({"T01", "1.40", "000000", "OK"}));
    EXPECT_EQ(d.m_transResult.Msg, "INVALID PTR OF PAYMENT REQUEST");
    unpack(processType::REPORT, fields({"R01", "1.40", "000000", "OK"}));
    EXPECT_EQ(d.m_transResult.Msg, "INVALID PTR OF REPORT REQUEST");
    unpack(processType::UNKNOWN, fields({"T01", "1.40", "000000", "OK"}));
    EXPECT_EQ(d.m_transResult.Msg, "UNKNOWN REQUEST");
    EXPECT_EQ(d.m_transResult.Code, ProcessTransResultCode::ERROR);
}

// A reply is unpacked only when it answers the request that went out: the request's letter
// and the next number. Any other command (a stale reply of an earlier transaction still being
// delivered) ends with the unpack error, never as this transaction's result.
TEST_F(DispatchTest, OnlyTheAnswerToTheRequestSentIsUnpacked) {
    struct Case {
        const char* label;
        processType type;
        std::string request;  // command of the request frame
        std::string reply;    // command of the reply
        bool unpacked;
    };
    // T00 takes T01 and T02 takes T03, while T00 with T03 is refused although the letter fits. A20
    // has a second valid answer, A15, because a cancel can end the signature request; the same A15
    // is refused for a sale.
    const std::vector<Case> cases = {
        {"sale answered", processType::PAYMENT, "T00", "T01", true},
        {"debit answered", processType::PAYMENT, "T02", "T03", true},
        {"detail report answered", processType::REPORT, "R02", "R03", true},
        {"batch close answered", processType::BATCH, "B00", "B01", true},
        {"signature request answered", processType::MANAGE, "A20", "A21", true},
        {"signature request ended by the cancel's reply", processType::MANAGE, "A20", "A15", true},
        {"sale answered with the cancel's reply", processType::PAYMENT, "T00", "A15", false},
        {"sale answered with a detail report", processType::PAYMENT, "T00", "R03", false},
        {"sale answered with another tender", processType::PAYMENT, "T00", "T03", false},
        {"sale answered with its own command", processType::PAYMENT, "T00", "T00", false},
        {"detail report answered with a sale approval", processType::REPORT, "R02", "T01", false},
        {"detail report answered with a total report", processType::REPORT, "R02", "R01", false},
    };
    ReportRequest detail;
    // Matches the R02 of the report rows; the total report, which goes with R01, has TransType 1.
    detail.TransType = 2;
    detail.EDCType = 0;
    d.m_reportrequest = detail;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        d.m_paymentrequest = PaymentRequest{};
        d.m_batchrequest = BatchRequest{};
        d.m_managerequest = ManageRequest{};
        d.initTrans();
        // Clears what an accepted row left behind, otherwise the null checks of a later refused
        // row would see that older response.
        d.m_paymentresponse.reset();
        d.m_reportresponse.reset();
        d.m_batchresponse.reset();
        d.m_manageresponse.reset();
        d.m_ProcessType = c.type;
        // The request is stored as a whole frame, the reply as its bare fields. Both are set after
        // initTrans(), so that unpackTrans() can compare the two commands.
        d.m_sRequest = {test::frameOf(fields({c.request, "1.40"}))};
        d.m_sResponse = fields({c.reply, "1.40", "000000", "OK"});
        d.unpackTrans();
        if (c.unpacked) {
            EXPECT_EQ(d.m_transResult.Msg, "SUCC");
            EXPECT_EQ(d.m_transResult.Code, ProcessTransResultCode::OK);
            continue;
        }
        EXPECT_EQ(d.m_transResult.Code, ProcessTransResultCode::ERROR);
        EXPECT_EQ(d.m_transResult.Msg, "UNPACK ERROR");
        // Msg stays the general text, and Detail names both commands, as in "the reply T03 does
        // not answer the request T00".
        EXPECT_EQ(d.m_transResult.Detail,
                  "the reply " + c.reply + " does not answer the request " + c.request);
        // All four families are checked because a reply such as R03 to a sale could otherwise be
        // unpacked by the family of its own letter.
        EXPECT_EQ(d.m_paymentresponse, nullptr);
        EXPECT_EQ(d.m_reportresponse, nullptr);
        EXPECT_EQ(d.m_batchresponse, nullptr);
        EXPECT_EQ(d.m_manageresponse, nullptr);
    }
}

// Code and Msg tell only whether the reply was understood. The verdict on the payment is in
// ResultCode, so a caller has to look at both: here OK goes together with "100001".
TEST_F(DispatchTest, ADeclinedPaymentIsUnderstoodAndLoggedAsAFailure) {
    PaymentRequest sale;
    sale.TenderType = 1;
    sale.TransType = 2;
    d.m_paymentrequest = sale;
    unpack(processType::PAYMENT, fields({"T01", "1.40", "100001", "DECLINE"}));
    EXPECT_EQ(d.m_transResult.Code, ProcessTransResultCode::OK);
    EXPECT_EQ(d.m_transResult.Msg, "SUCC");
    ASSERT_NE(d.m_paymentresponse, nullptr);
    EXPECT_EQ(d.m_paymentresponse->ResultCode, "100001");
    std::string line = logLineWith("Payment_CREDIT_SALE Fail!,ResultTxt =DECLINE");
    // A missing record fails here too, since logLineWith then gives "" and the search finds
    // nothing.
    EXPECT_NE(line.find("ERROR:"), std::string::npos) << line;
}

// Summary records of each family with the names of its request and their fallbacks.
TEST_F(DispatchTest, SummaryRecordsNameTheOperation) {
    struct Case {
        const char* label;
        processType type;
        std::string command;
        std::string resultCode;
        std::string record;
        bool debug;
    };
    PaymentRequest sale;
    sale.TenderType = 1;
    sale.TransType = 2;
    ManageRequest init;
    init.TransType = 1;
    // The same field is named per request: 7 gives CASH here, 0 gives ALL in the report, and 9 has
    // no name in the batch, so its record shows EDCType(NULL).
    init.EDCType = 7;
    BatchRequest close;
    close.TransType = 1;
    close.EDCType = 9;
    ReportRequest totals;
    totals.TransType = 1;
    totals.EDCType = 0;
    totals.CardType = 1;
    totals.PaymentType = 0;

    const std::vector<Case> cases = {
        {"payment", processType::PAYMENT, "T01", "000000", "Payment_CREDIT_SALE Success!", true},
        {"manage", processType::MANAGE, "A01", "000000", "Manage_INIT_CASH Success!", true},
        {"batch", processType::BATCH, "B01", "000000", "Batch_BATCHCLOSE_EDCType(NULL) Success!",
         true},
        {"batch failure", processType::BATCH, "B01", "100023",
         "Batch_BATCHCLOSE_EDCType(NULL) Fail!,ResultTxt =TEXT", false},
        {"report", processType::REPORT, "R01", "000000",
         "Report_LOCALTOTALREPORT_ALL_VISA_PaymentType(NULL) Succecss!", true},
        {"report failure", processType::REPORT, "R01", "1",
         "Report_LOCALTOTALREPORT_ALL_VISA_PaymentType(NULL) Fail!ResultTxt =TEXT", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case is a transaction of its own: a fresh file and a fresh writer for it.
        std::filesystem::remove(todaysLogFile());
        d.m_log = std::make_unique<Log>();
        d.m_paymentrequest = sale;
        d.m_managerequest = init;
        d.m_batchrequest = close;
        d.m_reportrequest = totals;
        // "000000" counts as success; "100023" and "1" are both failures, and only those records
        // carry the reply's TEXT.
        unpack(c.type, fields({c.command, "1.40", c.resultCode, "TEXT"}));
        EXPECT_EQ(d.m_transResult.Msg, "SUCC");
        std::string line = logLineWith(c.record);
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.find(c.debug ? "DEBUG:" : "ERROR:"), std::string::npos) << line;
    }
}

// An empty path is accepted and stored as empty. A missing folder gives -995 here, not the -1 of
// LogManagement::verifyPath, and leaves a log record.
TEST_F(DispatchTest, SignatureFolderCheck) {
    std::filesystem::create_directory("sig");
    EXPECT_EQ(d.verifyPath(""), 0);
    EXPECT_EQ(d.m_SigSavePath, "");
    EXPECT_EQ(d.verifyPath("sig"), 0);
    EXPECT_EQ(d.m_SigSavePath, "sig");
    EXPECT_EQ(d.verifyPath("missing"), -995);
    EXPECT_FALSE(logLineWith("Path not exists").empty());
}

}  // namespace
}  // namespace velquin
