// The emulated terminal as a POS developer meets it: the real library against it over
// loopback TCP (and HTTP), plus a raw socket client where the injected link faults must be
// seen byte by byte.
#include "sim/EmulatedTerminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/HttpServer.h"
#include "sim/Protocol.h"
#include "sim/SerialFront.h"
#include "sim/ShopReplies.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/RawClient.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin::sim {
namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 10s;  // upper bound of every wait; never reached when things work

// One emulated terminal behind a TCP front, and a library object per transaction.
class EmulatedTerminalTest : public test::InTempDir {
  protected:
    // Attaches the emulator to the terminal before the server opens, so the first client already
    // meets the emulator. A second call destroys the previous emulator while m_terminal lives on;
    // the fault test therefore stops the server and clears the responder before it calls this
    // again.
    void start(EmulatorOptions options = {}) {
        m_emulator = std::make_unique<EmulatedTerminal>(std::move(options));
        m_emulator->attach(m_terminal, Wire::Stream);
        m_server = std::make_unique<TcpServer>(m_terminal);
    }
    // The server is stopped first, while the emulator and terminal behind it still exist. m_server
    // is null if the test did not call start().
    void TearDown() override {
        if (m_server) m_server->stop();
        test::InTempDir::TearDown();
    }

    // Port 0 stands for the port of the fixture's own TCP server, so start() must have run before
    // link() is called without a port. A port that is given is used as it is, and m_server is then
    // not touched.
    CommSetting link(const char* type = "TCP", std::uint16_t port = 0) const {
        CommSetting setting;
        setting.setCommType(type);
        setting.setDestIP("127.0.0.1");
        setting.setDestPort(std::to_string(port ? port : m_server->port()));
        setting.setTimeOut("20000");
        return setting;
    }

    // ProcessTrans for one request; the response stays readable in `pos`.
    template <typename Request, typename Set>
    ProcessTransResultCode run(Velquin& pos, const Request& request, Set set,
                               const CommSetting& setting) {
        // The caller names the setter by member pointer, so one helper serves payment, batch,
        // report and manage requests. Only the result code is returned; the response is read from
        // `pos`, which must therefore outlive the call.
        pos.setCommSetting(setting);
        (pos.*set)(request);
        return pos.ProcessTrans().Code;
    }

    PaymentResponse pay(int32_t tender, int32_t trans, const std::string& amount) {
        PaymentRequest request;
        request.TenderType = tender;
        request.TransType = trans;
        request.Amount = amount;
        return pay(request);
    }

    // OK here is about the exchange, not the payment: a declined or refused sale passes this check
    // too and shows in ResultCode. The checks are EXPECT because gtest's fatal assertions cannot
    // be used in a function that returns a value.
    PaymentResponse pay(const PaymentRequest& request) {
        Velquin pos;
        EXPECT_EQ(run(pos, request, &Velquin::setPaymentRequest, link()),
                  ProcessTransResultCode::OK)
            << pos.ProcessTrans().Msg;
        // The response is copied out because `pos`, which handed out the pointer, ends with this
        // function. Without a response the caller gets a default-built one.
        const PaymentResponse* response = pos.getPaymentResponse();
        return response ? *response : PaymentResponse{};
    }

    // Changes the shop's state: each call closes the open batch, so two calls in a row report two
    // different batches.
    BatchResponse closeBatch() {
        BatchRequest request;
        request.TransType = 1;  // BATCHCLOSE
        Velquin pos;
        EXPECT_EQ(run(pos, request, &Velquin::setBatchRequest, link()), ProcessTransResultCode::OK);
        const BatchResponse* response = pos.getBatchResponse();
        return response ? *response : BatchResponse{};
    }

    // The tests pass 0 for every tender and 1 for credit alone.
    ReportResponse localTotals(int32_t edc) { return report(1, edc); }  // LOCALTOTALREPORT

    ReportResponse report(int32_t trans, int32_t edc = -1) {
        ReportRequest request;
        request.TransType = trans;
        request.EDCType = edc;
        return report(request);
    }

    ReportResponse report(const ReportRequest& request) {
        Velquin pos;
        EXPECT_EQ(run(pos, request, &Velquin::setReportRequest, link()),
                  ProcessTransResultCode::OK);
        const ReportResponse* response = pos.getReportResponse();
        return response ? *response : ReportResponse{};
    }

    ManageResponse manage(const ManageRequest& request) {
        Velquin pos;
        EXPECT_EQ(run(pos, request, &Velquin::setManageRequest, link()),
                  ProcessTransResultCode::OK);
        const ManageResponse* response = pos.getManageResponse();
        return response ? *response : ManageResponse{};
    }

    // True once a note containing `text` was recorded.
    bool waitForNote(const std::string& text) {
        // The predicate looks through the recorded events from the start, so a note written before
        // this call counts as well. A test that waits for several notes on one terminal needs a
        // different text for each, or an old note would satisfy a later wait.
        return m_terminal.recorder().waitFor(
            [&](const std::vector<Event>& all) {
                for (const Event& e : all) {
                    if (e.kind == Event::Kind::Note && e.bytes.find(text) != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            kBound);
    }

    // Declaration order matters: members are destroyed in reverse, so the server goes first, then
    // the emulator, and last the terminal that both were given.
    Terminal m_terminal;
    std::unique_ptr<EmulatedTerminal> m_emulator;
    std::unique_ptr<TcpServer> m_server;
};

// Tender and transaction positions of the payment request.
constexpr int32_t kCredit = 1, kDebit = 2, kCash = 8;
constexpr int32_t kSale = 2, kReturn = 3, kAuth = 1;
// These follow an earlier payment and name it through OrigRefNum, while those above start a new
// one.
constexpr int32_t kVoid = 4, kPostAuth = 5, kAdjust = 10, kVoidSale = 15;

TEST_F(EmulatedTerminalTest, BatchCloseReturnsTheApprovedSalesAndReturnsThenStartsAnew) {
    start();
    struct Payment {
        int32_t tender, trans;
        const char* amount;
    };
    // Expected batch: credit 1000 + 250 - 100 = 1150 in 3 payments, since a return counts as a
    // payment but subtracts its amount. Debit is 700 in 1, and cash is 0 - 40 = -40. The
    // authorisation is approved like the others but adds nothing.
    const std::vector<Payment> payments = {
        {kCredit, kSale, "1000"}, {kCredit, kSale, "250"}, {kCredit, kReturn, "100"},
        {kDebit, kSale, "700"},   {kCash, kReturn, "40"},  {kCredit, kAuth, "5000"},  // not batched
    };
    for (const Payment& p : payments) {
        SCOPED_TRACE(p.amount);
        PaymentResponse r = pay(p.tender, p.trans, p.amount);
        EXPECT_EQ(r.ResultCode, "000000");
        EXPECT_EQ(r.ApprovedAmount, p.amount);
        EXPECT_EQ(r.HostResponse, std::string(kHostApprovedCode));
    }

    // The library sums the report's totals per type into the same figures as the close.
    ReportResponse all = localTotals(0);
    ReportResponse credit = localTotals(1);
    // Must come after both reports: they read the open batch, and closing it would leave them
    // nothing to sum.
    BatchResponse closed = closeBatch();
    struct Row {
        const char* label;
        std::optional<std::string> got, expected;
    };
    // The last row expects an empty text, not an absent one: a report for credit alone still
    // carries the debit count field, with nothing in it.
    const std::vector<Row> rows = {
        {"close credit count", closed.CreditCount, "3"},
        {"close credit amount", closed.CreditAmount, "1150"},
        {"close debit count", closed.DebitCount, "1"},
        {"close debit amount", closed.DebitAmount, "700"},
        {"close cash amount", closed.CashAmount, "-40"},
        {"close check count", closed.CHECKCount, "0"},
        {"close batch number", closed.BatchNum, "1"},
        {"report all credit amount", all.CreditAmount, "1150"},
        {"report all cash count", all.CashCount, "1"},
        {"report all cash amount", all.CashAmount, "-40"},
        {"report credit tender", credit.EDCType, "CREDIT"},
        {"report credit count", credit.CreditCount, "3"},
        {"report credit only", credit.DebitCount, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.got, row.expected);
    }

    // Closing an empty batch is allowed and uses up a number: this close is batch 2, so the sale
    // after it lands in batch 3.
    BatchResponse next = closeBatch();
    EXPECT_EQ(next.CreditCount, "0");
    EXPECT_EQ(next.CreditAmount, "0");
    EXPECT_EQ(next.BatchNum, "2");
    EXPECT_NE(pay(kCredit, kSale, "5").ExtData->find("<BatchNum>3</BatchNum>"), std::string::npos);
    // Read straight from the shop: only the 5 of the newest sale is there, so nothing of the
    // closed batches was carried over.
    EXPECT_EQ(m_emulator->shop().batch().totals(Tender::Credit).saleAmount, 5u);
}

TEST_F(EmulatedTerminalTest, VoidTipAdjustAndPostAuthFollowAnEarlierPaymentWithoutACard) {
    EmulatorOptions options;
    options.cardDelay = 200ms;  // every card wait sends one status report at once
    // With signing on, a card sale would bring a signature file, which gives meaning to the check
    // below that the follow-up transactions bring none.
    options.signPayments = true;
    start(options);
    const PaymentResponse first = pay(kCredit, kSale, "1000");
    PaymentRequest tipped;
    tipped.TenderType = kCredit;
    tipped.TransType = kSale;
    tipped.Amount = "230";
    tipped.TipAmt = "20";  // charged with the amount: 250 in all
    const PaymentResponse second = pay(tipped);
    EXPECT_EQ(second.ApprovedAmount, "250");
    const PaymentResponse auth = pay(kCredit, kAuth, "5000");
    // Fatal, because the table below dereferences these reference numbers.
    ASSERT_TRUE(first.RefNum && second.RefNum && auth.RefNum);

    struct Follow {
        const char* label;
        int32_t trans;
        std::string origRefNum, amount, tip;
        std::string code, approvedAmount;
    };
    // The rows run in order on one batch and build on each other. The second sale has a base of
    // 230: tip 50 gives 280, tip 75 gives 305 (230 + 75, not 280 + 75), and 80 passed as the
    // amount gives 310. The refused rows must change nothing, or the totals checked after the loop
    // would be off. 100023 answers a reference that cannot be followed, 100003 a malformed number.
    const Follow table[] = {
        {"void of the first sale", kVoid, *first.RefNum, "", "", "000000", "1000"},
        {"a voided sale cannot be voided again", kVoidSale, *first.RefNum, "", "", "100023", ""},
        {"tip adjust of the second sale", kAdjust, *second.RefNum, "", "50", "000000", "280"},
        {"a second adjust replaces the tip", kAdjust, *second.RefNum, "", "75", "000000", "305"},
        {"a tip given as the amount", kAdjust, *second.RefNum, "80", "", "000000", "310"},
        {"an adjust names its sale", kAdjust, "", "", "5", "100023", ""},
        {"an adjust of an authorisation", kAdjust, *auth.RefNum, "", "5", "100023", ""},
        {"a malformed tip", kAdjust, *second.RefNum, "", "0.75", "100003", ""},
        {"post-auth of the authorisation, its amount", kPostAuth, *auth.RefNum, "", "", "000000",
         "5000"},
        {"an authorisation is completed once", kPostAuth, *auth.RefNum, "", "", "100023", ""},
        {"void of an unknown payment", kVoid, "999", "", "", "100023", ""},
    };
    for (const Follow& row : table) {
        SCOPED_TRACE(row.label);
        PaymentRequest request;
        request.TenderType = kCredit;
        request.TransType = row.trans;
        request.OrigRefNum = row.origRefNum;
        request.Amount = row.amount;
        request.TipAmt = row.tip;
        PaymentResponse r = pay(request);
        EXPECT_EQ(r.ResultCode, row.code);
        // Rows that expect a refusal leave approvedAmount empty, and the amount is then not
        // compared.
        if (!row.approvedAmount.empty()) {
            EXPECT_EQ(r.ApprovedAmount, row.approvedAmount);
        }
        EXPECT_FALSE(r.SigFileName.has_value()) << "no signature without a card";
    }
    // A sale without a usable amount is refused before the card wait.
    EXPECT_EQ(pay(kCredit, kSale, "").ResultCode, "100003");
    EXPECT_EQ(pay(kCredit, kSale, "12.50").ResultCode, "100003");
    // Each card wait writes one A35 status report, so counting them counts the waits. The two
    // sales and the authorisation make 3; the eleven follow-ups and the two sales refused for
    // their amount must add none.
    size_t statusReports = 0;
    for (const Event& e : m_terminal.recorder().events()) {
        if (e.kind == Event::Kind::Written && e.bytes.find("A35") != std::string::npos) {
            ++statusReports;
        }
    }
    EXPECT_EQ(statusReports, 3u) << "only the two sales and the authorisation waited";

    // The second sale (230 and the last tip, 80) and the post-auth stay; the void took the
    // first out.
    ReportResponse totals = localTotals(1);
    // Two payments are left: the tipped sale at 310 and the post-auth at 5000, together 5310. The
    // voided 1000 is gone, and the authorisation counts only through its post-auth.
    EXPECT_EQ(totals.CreditCount, "2");
    EXPECT_EQ(totals.CreditAmount, "5310");
    EXPECT_NE(totals.TransTotal->find("<CreditPostAuthAmount>5000</CreditPostAuthAmount>"),
              std::string::npos)
        << *totals.TransTotal;
    ReportRequest detail;
    detail.TransType = 2;  // LOCALDETAILREPORT of the tipped sale
    // The reference number picks the one sale. Its approved amount holds the base and the last
    // tip, 230 + 80, and the tip also appears on its own in ExtData.
    detail.RefNum = *second.RefNum;
    ReportResponse tippedSale = report(detail);
    EXPECT_EQ(tippedSale.ApprovedAmount, "310");
    EXPECT_NE(tippedSale.ExtData->find("<TipAmount>80</TipAmount>"), std::string::npos)
        << *tippedSale.ExtData;
    ReportResponse host = report(4);  // HOSTREPORT
    EXPECT_EQ(host.ResultCode, "000000");
    // The host's line gives tender, count and amount, and must agree with the local totals above.
    EXPECT_NE(host.ExtData->find("<Line>BATCH 1</Line><Line>CREDIT 2 5310</Line>"),
              std::string::npos)
        << *host.ExtData;

    // The close has to repeat the figures of the open-batch reports. The history report that
    // follows must then still find them under batch 1, although the open batch is new.
    BatchResponse closed = closeBatch();
    EXPECT_EQ(closed.CreditCount, "2");
    EXPECT_EQ(closed.CreditAmount, "5310");
    ReportResponse history = report(5);  // HISTORYREPORT: the batch just closed
    EXPECT_EQ(history.ResultCode, "000000");
    EXPECT_EQ(history.CreditCount, "2");
    EXPECT_EQ(history.CreditAmount, "5310");
    EXPECT_EQ(history.BatchNum, "1");
    EXPECT_NE(history.Timestamp, "");

    // Payments of a closed batch can be followed no more.
    PaymentRequest late;
    late.TenderType = kCredit;
    late.TransType = kVoid;
    late.OrigRefNum = *second.RefNum;
    // The same code as for an unknown payment: once its batch is closed, the reference can no
    // longer be found for a void.
    EXPECT_EQ(pay(late).ResultCode, "100023");
}

TEST_F(EmulatedTerminalTest, DeclineRulesDeclineAndKeepTheBatchOut) {
    EmulatorOptions options;
    // The limit itself still passes: 10000 is approved and 10001 is declined.
    options.decline.above = 10000;
    // Both amounts lie far below the limit, so only the exact match can decline them; the
    // neighbour 667 goes through.
    options.decline.exactly = {666, 1313};
    start(options);
    struct Case {
        const char* amount;
        const char* code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"10000", "000000", "OK"},    {"10001", "100001", "DECLINE"},
        {"666", "100001", "DECLINE"}, {"1313", "100001", "DECLINE"},
        {"667", "000000", "OK"},      {"12.50", "100003", "FORMAT ERROR"},
    };
    // Sums what the table expects to be approved, 10000 + 667 = 10667 in two sales, so the batch
    // check further down follows the table when rows are added.
    std::uint64_t approved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        PaymentResponse r = pay(kCredit, kSale, c.amount);
        EXPECT_EQ(r.ResultCode, c.code);
        EXPECT_EQ(r.ResultTxt, c.text);
        if (std::string(c.code) == "000000") approved += std::stoull(c.amount);
        // A decline is a complete answer with a host code and an approved amount of 0. The
        // malformed 12.50 is refused with another code and skips these checks.
        if (std::string(c.code) == "100001") {
            EXPECT_EQ(r.HostResponse, std::string(kHostDeclinedCode));
            EXPECT_EQ(r.ApprovedAmount, "0");
        }
    }
    ShopBatch batch = m_emulator->shop().batch();
    EXPECT_EQ(batch.totals(Tender::Credit).saleCount, 2u);
    EXPECT_EQ(batch.totals(Tender::Credit).saleAmount, approved);
}

TEST_F(EmulatedTerminalTest, SetVarThenGetVarReturnsTheStoredValues) {
    start();
    ManageRequest set;
    set.TransType = 3;  // SETVAR
    set.VarName = "tipPercent";
    set.VarValue = "15[US]18[US]20";  // the library sends US, and shows it as [US] again
    set.VarName2 = "header";
    // Slot 1 is left unused on purpose of the check: the values set in slots 0 and 2 are later
    // asked for in slots 1 and 0, so they must be found by name and not by position.
    set.VarValue2 = "Corner Shop";
    EXPECT_EQ(manage(set).ResultCode, "000000");

    ManageRequest get;
    get.TransType = 2;  // GETVAR
    get.VarName = "header";
    get.VarName1 = "tipPercent";
    get.VarName2 = "neverSet";
    ManageResponse r = manage(get);
    EXPECT_EQ(r.ResultCode, "000000");
    EXPECT_EQ(r.VarValue, "Corner Shop");
    EXPECT_EQ(r.VarValue1, "15[US]18[US]20");
    // An unknown name is no error: the result code stays 000000 and its value comes back empty.
    EXPECT_EQ(r.VarValue2, "");
    // The shop holds the real separator byte, while the library shows [US]. The literal is split
    // because a hex escape takes in every hex digit that follows: "\x1f18" would not be read as a
    // separator and then 18.
    EXPECT_EQ(m_emulator->shop().variable("tipPercent"),
              "15\x1f"
              "18\x1f"
              "20");
}

TEST_F(EmulatedTerminalTest, SignaturesComeAsPointListsWithGetSignatureAndWithSignedSales) {
    EmulatorOptions options;
    options.signPayments = true;
    start(options);

    ManageRequest get;
    get.TransType = 5;  // GETSIGNATURE
    ManageResponse fetched = manage(get);
    // Fatal, as is the next check, because the file name is dereferenced to read the points.
    ASSERT_EQ(fetched.ResultCode, "000000");
    ASSERT_TRUE(fetched.SigFileName.has_value());
    const std::string points = test::readFile(*fetched.SigFileName);
    EXPECT_EQ(points, drawnSignature());
    EXPECT_NE(points.find("^0,65535^"), std::string::npos);  // strokes end in pen-up markers

    PaymentResponse sale = pay(kCredit, kSale, "1999");
    ASSERT_TRUE(sale.SigFileName.has_value());
    EXPECT_EQ(test::readFile(*sale.SigFileName), drawnSignature());
    // For a signed sale the library leaves a picture beside the point list, under the same name
    // with .PNG added.
    EXPECT_TRUE(std::filesystem::exists(*sale.SigFileName + ".PNG"));
    EXPECT_FALSE(pay(kDebit, kSale, "1999").SigFileName.has_value());  // credit only
}

TEST_F(EmulatedTerminalTest, ImageUploadIsTakenPieceByPiece) {
    start();
    test::writeFile("logo.bmp", std::string(7000, 'x'));  // three pieces of 3000 bytes
    ManageRequest upload;
    upload.TransType = 9;  // UPDATEIMAGE
    upload.ImagePath = "logo.bmp";
    EXPECT_EQ(manage(upload).ResultCode, "000000");
    // The noted size is 3 x 3000, not the file's 7000: the last piece has only 1000 bytes of the
    // file left but still counts as a full 3000. The note is waited for, as the terminal records
    // it on its own side of the link.
    EXPECT_TRUE(waitForNote("image complete, 9000 bytes"));
    EXPECT_EQ(m_terminal.recorder().requests().size(), 3u);
}

TEST_F(EmulatedTerminalTest, CancelWhileWaitingForTheCardAnswersAbortedOnEveryFront) {
    EmulatorOptions options;
    options.cardDelay = 60s;  // far beyond the test: only the cancel ends the wait
    start(options);
    // Each front gets a terminal of its own, so that its recorder sees only its own status report
    // and cancel. They are declared before the servers that use them and so outlive them. One
    // emulator answers for all three.
    Terminal httpTerminal, serialTerminal;
    m_emulator->attach(httpTerminal, Wire::Http);
    m_emulator->attach(serialTerminal, Wire::Serial);
    HttpServer http(httpTerminal);
    SerialFront serial(serialTerminal);
    // Built by hand because link() describes a network address, while the serial front is reached
    // through a device path and baud rate.
    CommSetting serialLink;
    serialLink.setCommType("UART");
    serialLink.setSerialPort(serial.devicePath());
    serialLink.setBaudRate("9600");
    serialLink.setTimeOut("20000");

    struct Front {
        const char* label;
        Terminal& terminal;
        CommSetting setting;
    };
    const std::vector<Front> fronts = {
        {"TCP", m_terminal, link()},
        {"HTTP", httpTerminal, link("HTTP", http.port())},
        {"serial", serialTerminal, serialLink},
    };
    for (const Front& front : fronts) {
        SCOPED_TRACE(front.label);
        PaymentRequest request;
        request.TenderType = kCredit;
        request.TransType = kSale;
        request.Amount = "300";
        Velquin pos;
        pos.setCommSetting(front.setting);
        pos.setPaymentRequest(request);
        // Starts as ERROR so that the OK expected below can only come from ProcessTrans. The other
        // thread writes it, and it is read only after join().
        ProcessTransResultCode code = ProcessTransResultCode::ERROR;
        // ProcessTrans blocks until the transaction ends, so it runs on its own thread while this
        // one watches the terminal and cancels.
        std::thread caller([&] { code = pos.ProcessTrans().Code; });
        // Cancel once the terminal reports that it waits.
        bool waiting = front.terminal.recorder().waitFor(
            [](const std::vector<Event>& all) {
                for (const Event& e : all) {
                    if (e.kind == Event::Kind::Written &&
                        e.bytes.find("A35") != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            kBound);
        // Cancel and join come before the check of `waiting`. A fatal assertion returns from the
        // test at once, and destroying a thread that is still joinable would end the whole
        // program.
        pos.CancelTrans();
        caller.join();
        ASSERT_TRUE(waiting);

        EXPECT_EQ(code, ProcessTransResultCode::OK);
        const PaymentResponse* response = pos.getPaymentResponse();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->ResultCode, "100002");
        EXPECT_EQ(response->ResultTxt, "ABORTED");
        EXPECT_EQ(pos.GetReportedStatus(), 1);
        EXPECT_EQ(front.terminal.recorder().cancelCount(), 1u);
    }
    serial.stop();
    http.stop();
    // The three aborted sales went to one shop, so this single count covers every front.
    EXPECT_EQ(m_emulator->shop().batch().totals(Tender::Credit).saleCount, 0u);
}

TEST_F(EmulatedTerminalTest, EveryFrontSharesOneBatch) {
    start();
    Terminal httpTerminal;
    m_emulator->attach(httpTerminal, Wire::Http);
    HttpServer http(httpTerminal);

    PaymentRequest request;
    request.TenderType = kCredit;
    request.TransType = kSale;
    request.Amount = "120";
    Velquin pos;
    // This sale goes in over HTTP and the rest over TCP; the close at the end, itself over TCP,
    // must count both.
    EXPECT_EQ(run(pos, request, &Velquin::setPaymentRequest, link("HTTP", http.port())),
              ProcessTransResultCode::OK);
    ASSERT_NE(pos.getPaymentResponse(), nullptr);
    EXPECT_EQ(pos.getPaymentResponse()->ResultCode, "000000");
    http.stop();

    // Several registers at once over TCP, each with a library object of its own.
    constexpr int kRegisters = 4, kSalesEach = 3;
    std::vector<std::thread> registers;
    for (int i = 0; i < kRegisters; ++i) {
        // pay() creates its own library object on each call, so the threads share only the
        // fixture, which they do not change.
        registers.emplace_back([this] {
            for (int s = 0; s < kSalesEach; ++s) pay(kCredit, kSale, "10");
        });
    }
    // All sales must be finished before the close, or a late one would fall into the next batch.
    for (std::thread& t : registers) t.join();
    BatchResponse closed = closeBatch();
    // 1 + 4 x 3 = 13 payments, and 120 + 10 x 12 = 240. A lost update between the registers would
    // make either figure smaller.
    EXPECT_EQ(closed.CreditCount, std::to_string(1 + kRegisters * kSalesEach));
    EXPECT_EQ(closed.CreditAmount, std::to_string(120 + 10 * kRegisters * kSalesEach));
}

using test::RawClient;

// Complete frames (STX ... ETX LRC) in `bytes`, in order.
std::vector<std::string> framesIn(const std::string& bytes) {
    std::vector<std::string> frames;
    // Bytes between frames, such as an ACK, are skipped by looking for the next STX.
    for (std::size_t at = bytes.find(kStx); at != std::string::npos; at = bytes.find(kStx, at)) {
        std::size_t etx = bytes.find(kEtx, at);
        // A frame counts only once its LRC, the byte after ETX, has arrived as well. That makes
        // the number of frames usable as a stop condition while bytes still trickle in.
        if (etx == std::string::npos || etx + 1 >= bytes.size()) break;
        // The length covers STX to LRC: with STX at 1 and ETX at 5 it is 5 + 2 - 1 = 6 bytes. The
        // search then goes on behind the LRC, so an LRC that happens to equal STX does not start a
        // frame.
        frames.push_back(bytes.substr(at, etx + 2 - at));
        at = etx + 2;
    }
    return frames;
}

// Split for the same reason as other literals here: the 1 of the version would otherwise be read
// as part of the hex escape.
const std::string kInitFrame = frame(
    "A00\x1c"
    "1.40");

TEST_F(EmulatedTerminalTest, InjectedFaultsShowOnTheWire) {
    struct Case {
        const char* label;
        FaultRates rates;
        const char* note;
    };
    // The rates stand in the order NAK, bad LRC, EOT left out, disconnect. Each case sets one of
    // them to 1, so the fault is certain and does not hang on the seed.
    const std::vector<Case> cases = {
        {"NAK", {1, 0, 0, 0}, "fault: NAK instead of ACK"},
        {"bad LRC", {0, 1, 0, 0}, "fault: bad LRC on the first sending"},
        {"EOT left out", {0, 0, 1, 0}, "fault: EOT left out"},
        {"disconnect", {0, 0, 0, 1}, "fault: connection dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // From the second case on, the old server and responder must go before start() replaces
        // the emulator they work with.
        if (m_server) m_server->stop();
        m_terminal.setResponder({});
        EmulatorOptions options;
        options.faults = c.rates;
        options.seed = 7;
        start(options);
        // Taken before connecting, so it is the index of the connection about to be made; the
        // recorder still holds those of the earlier cases.
        std::size_t connection = m_terminal.recorder().connectionCount();

        RawClient client(m_server->port());
        ASSERT_TRUE(client.connected());
        client.send(kInitFrame);
        std::string got;
        if (c.rates.nak > 0) {
            got = client.readUntil([](const std::string& g) { return !g.empty(); });
            EXPECT_EQ(got, std::string(1, kNak));
        } else if (c.rates.disconnect > 0) {
            // The condition is never true, so reading goes on until the terminal closes the link.
            // What came before that must be the ACK alone: the request was taken, but no reply
            // followed.
            got = client.readUntil([](const std::string&) { return false; });
            EXPECT_TRUE(client.closed);
            EXPECT_EQ(got, std::string(1, kAck));
        } else {
            got = client.readUntil([](const std::string& g) { return framesIn(g).size() == 1; });
            ASSERT_EQ(got.front(), kAck);
            if (c.rates.badLrc > 0) {
                // The first sending is spoiled, and the NAK asks for it again. The bytes read so
                // far are kept, which is why the next wait is for two frames and not one.
                EXPECT_FALSE(lrcMatches(framesIn(got).at(0)));
                client.send(std::string(1, kNak));
                got =
                    client.readUntil([](const std::string& g) { return framesIn(g).size() == 2; });
            }
            // The last frame is the repeated one in the bad LRC case and the only one in the EOT
            // case; either way it must be intact.
            std::string reply = framesIn(got).back();
            EXPECT_TRUE(lrcMatches(reply));
            EXPECT_EQ(frameBody(reply).substr(0, 5),
                      "0\x1c"
                      "A01");
            client.send(std::string(1, kAck));
            if (c.rates.dropEot > 0) {
                // The note comes after the ACK, in place of the EOT: nothing follows it.
                ASSERT_TRUE(waitForNote(c.note));
                // What the terminal wrote on this connection must end with the reply itself, which
                // shows that no EOT came after it.
                std::string written = m_terminal.recorder().written(connection);
                EXPECT_EQ(written.substr(written.size() - reply.size()), reply);
            } else {
                got = client.readUntil([](const std::string& g) { return g.back() == kEot; });
                EXPECT_EQ(got.back(), kEot);
            }
        }
        EXPECT_TRUE(waitForNote(c.note));
    }
}

TEST_F(EmulatedTerminalTest, AFixedSeedRepeatsTheSameFaultsRequestByRequest) {
    FaultRates rates;
    rates.badLrc = 0.5;
    EmulatorOptions options;
    options.faults = rates;
    options.seed = 20261222;
    start(options);
    // The same rates and seed as the emulator's, so this plan predicts which requests are spoiled.
    // Its index is the request's number, counted from 0 since the start.
    const FaultPlan plan(rates, 20261222);

    int spoiled = 0;
    constexpr std::size_t kRequests = 12;
    for (std::size_t i = 0; i < kRequests; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        RawClient client(m_server->port());
        client.send(kInitFrame);
        std::string got =
            client.readUntil([](const std::string& g) { return framesIn(g).size() == 1; });
        ASSERT_EQ(framesIn(got).size(), 1u);
        bool bad = !lrcMatches(framesIn(got)[0]);
        EXPECT_EQ(bad, plan.forRequest(i).badLrc);
        spoiled += bad ? 1 : 0;
        // A spoiled reply is refused with NAK and read again before the ACK, so that every
        // exchange finishes normally.
        if (bad) {
            client.send(std::string(1, kNak));
            client.readUntil([](const std::string& g) { return framesIn(g).size() == 2; });
        }
        client.send(std::string(1, kAck));
        // Waiting for the EOT ends this exchange before the next connection opens, which keeps
        // request i in step with entry i of the plan.
        client.readUntil([](const std::string& g) { return g.back() == kEot; });
    }
    EXPECT_GT(spoiled, 0);  // with this seed some, not all, are spoiled
    EXPECT_LT(spoiled, static_cast<int>(kRequests));
}

TEST(FaultPlanTest, RatesOfNoneAndAllAndTheSameSeed) {
    struct Case {
        const char* label;
        double rate;
        std::size_t expectedOf1000;
    };
    for (const Case& c : std::vector<Case>{{"never", 0.0, 0}, {"always", 1.0, 1000}}) {
        SCOPED_TRACE(c.label);
        FaultPlan plan({c.rate, c.rate, c.rate, c.rate, c.rate}, 99);
        std::size_t fired = 0;
        for (std::size_t i = 0; i < 1000; ++i) {
            Faults f = plan.forRequest(i);
            // Counts a request only if all five faults fire on it, so 1000 means that a rate of
            // 1.0 did not miss once.
            fired += (f.nak && f.badLrc && f.dropEot && f.disconnect && f.loseReply) ? 1 : 0;
        }
        EXPECT_EQ(fired, c.expectedOf1000);
    }
    // `a` and `b` are equal in rates and seed and must agree on every request; `other` differs
    // from them only in its seed.
    FaultPlan a({0.3, 0.3, 0.3, 0.3}, 5), b({0.3, 0.3, 0.3, 0.3}, 5),
        other({0.3, 0.3, 0.3, 0.3}, 6);
    int differ = 0;
    for (std::size_t i = 0; i < 200; ++i) {
        EXPECT_EQ(a.forRequest(i).nak, b.forRequest(i).nak);
        EXPECT_EQ(a.forRequest(i).disconnect, b.forRequest(i).disconnect);
        // A later fault draws after the older ones, so its rate changes none of theirs.
        FaultPlan losing({0.3, 0.3, 0.3, 0.3, 0.9}, 5);
        EXPECT_EQ(a.forRequest(i).disconnect, losing.forRequest(i).disconnect);
        // With a rate of 0.3, two independent draws differ with a chance of 2 x 0.3 x 0.7 = 0.42,
        // about 84 times in 200, so a single difference is a modest demand.
        differ += a.forRequest(i).nak != other.forRequest(i).nak ? 1 : 0;
    }
    EXPECT_GT(differ, 0);
}

TEST(EmulatorFlagsTest, FlagsFillTheOptionsOrSayWhatIsWrong) {
    struct Case {
        std::vector<const char*> args;
        FlagStatus status;
        // Set only where the flag is expected to be taken; otherwise it is null and no option is
        // checked.
        std::function<bool(const EmulatorOptions&)> check;
    };
    // The bad rows cover a missing value, a sign, a number that is too large, a rate above 1, and
    // text after a number. "nan" has a row of its own because it compares false with every bound,
    // so a test for too small or too large would let it pass.
    const std::vector<Case> cases = {
        {{"--decline-above", "10000"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.decline.above == 10000u; }},
        {{"--decline-amount", "666"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.decline.exactly == std::vector<uint64_t>{666}; }},
        {{"--decline-amount", "-5"}, FlagStatus::Bad, nullptr},
        {{"--decline-above", "1234567890123"}, FlagStatus::Bad, nullptr},
        {{"--sign"}, FlagStatus::Taken, [](const EmulatorOptions& o) { return o.signPayments; }},
        {{"--fixed"}, FlagStatus::Taken, [](const EmulatorOptions& o) { return o.fixedReplies; }},
        {{"--detail-open-batch"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.detailOpenBatchOnly && !o.fixedReplies; }},
        {{"--card-delay", "1500"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.cardDelay == 1500ms; }},
        {{"--card-delay", "600001"}, FlagStatus::Bad, nullptr},
        {{"--delay", "250"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.delay == 250ms; }},
        {{"--delay"}, FlagStatus::Bad, nullptr},
        {{"--nak-rate", "0.25"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.faults.nak == 0.25; }},
        {{"--bad-lrc-rate", "1"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.faults.badLrc == 1.0; }},
        {{"--drop-eot-rate", "1.5"}, FlagStatus::Bad, nullptr},
        {{"--disconnect-rate", "nan"}, FlagStatus::Bad, nullptr},
        {{"--disconnect-rate", "0.1x"}, FlagStatus::Bad, nullptr},
        {{"--lose-reply-rate", "0.5"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.faults.loseReply == 0.5 && o.faults.any(); }},
        {{"--seed", "42"},
         FlagStatus::Taken,
         [](const EmulatorOptions& o) { return o.seed == 42u; }},
        {{"--tcp", ":0"}, FlagStatus::NotOurs, nullptr},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        SCOPED_TRACE(label);
        // The first entry is the program name, as in main(), so the flag stands at index 1. The
        // casts only fit the char** parameter.
        std::vector<char*> argv{const_cast<char*>("velquin-sim")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        int i = 1;
        EmulatorOptions options;
        std::string error;
        FlagStatus status =
            takeEmulatorFlag(static_cast<int>(argv.size()), argv.data(), i, options, error);
        EXPECT_EQ(status, c.status);
        if (status == FlagStatus::Taken) {
            // The index is moved to the last word used, not past it: 2 for "--seed 42", still 1
            // for "--sign". A caller's loop can then step on with its usual increment.
            EXPECT_EQ(i, static_cast<int>(argv.size()) - 1);
        }
        if (status == FlagStatus::Bad) {
            EXPECT_FALSE(error.empty());
        }
        if (c.check) {
            EXPECT_TRUE(c.check(options));
        }
    }
}

}  // namespace
}  // namespace velquin::sim
