// The built velquin-cli against the simulated terminal over loopback TCP: what a script
// sees on stdout and stderr and in the exit status, Ctrl-C included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/Script.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/CliChild.h"
#include "support/TempDir.h"

namespace velquin::cli {
namespace {

using namespace std::chrono_literals;
using sim::Step;

// Bound of every wait; reached only when something is broken.
constexpr auto kBound = std::chrono::seconds(30);

using test::Child;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Drives the built tool as a child process against a simulated terminal in the same test process.
// The usual path is to queue a script on the terminal, start a Child with the arguments from
// withLink(), wait for it to exit, and then compare its output, its exit status and what the
// recorder saw. A new terminal and server are made before each test, and again by the tests that
// call fresh() for each table row.
class CliEndToEnd : public test::InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        fresh();
    }
    void TearDown() override {
        server.reset();
        InTempDir::TearDown();
    }

    // The server is built on *terminal, so the old server has to go before the assignment below
    // destroys the old terminal. Afterwards the script queue and the recorder start empty, and the
    // server may have a different port, so scripts are added and withLink() is called only after
    // this.
    void fresh() {
        server.reset();
        terminal = std::make_unique<sim::Terminal>();
        server = std::make_unique<sim::TcpServer>(*terminal);
    }

    // Appends the link options to a copy of the arguments, so table rows stay reusable. The port
    // is read from the live server at the time of the call, which makes a running server a
    // precondition. The default of 60000 ms is twice kBound, so a stuck transaction fails the
    // test's own 30 s wait before the tool's time-out can end it.
    std::vector<std::string> withLink(std::vector<std::string> args,
                                      const std::string& timeout = "60000") const {
        for (std::string extra :
             {std::string("--comm"), std::string("TCP"), std::string("--ip"),
              std::string("127.0.0.1"), std::string("--port"), std::to_string(server->port()),
              std::string("--timeout"), timeout}) {
            args.push_back(extra);
        }
        return args;
    }

    // Holds the reply until the library's cancel frame has arrived (bounded).
    Step untilCancel() {
        // The step runs later, while the server plays the script, so it captures a pointer to the
        // recorder and not the fixture. That pointer is good only as long as this terminal lives;
        // a step made before fresh() must not be used after it.
        sim::Recorder* recorder = &terminal->recorder();
        return Step::custom("until cancel", [recorder](const sim::Request&, sim::Session& s) {
            const auto end = std::chrono::steady_clock::now() + kBound;
            while (recorder->cancelCount() == 0) {
                // Polls every 20 ms. It gives up with false once 30 s have passed or when the
                // session's pause reports false, so a cancel that never comes cannot hold the
                // script for ever.
                if (std::chrono::steady_clock::now() > end || !s.pause(20ms)) return false;
            }
            return true;
        });
    }

    // The predicate searches the whole list of events it is given and not just the newest one, so
    // it does not matter what else was recorded after the cancel.
    bool waitForCancel() const {
        return terminal->recorder().waitFor(
            [](const std::vector<sim::Event>& events) {
                return std::any_of(events.begin(), events.end(),
                                   [](const sim::Event& e) { return e.isCancel(); });
            },
            kBound);
    }

    // Declared before the server on purpose: members are destroyed in reverse order, so the server
    // that uses the terminal goes first even if TearDown() did not reset it.
    std::unique_ptr<sim::Terminal> terminal;
    std::unique_ptr<sim::TcpServer> server;

    // The first SIGINT sends the terminal a cancel and the transaction ends with its answer.
    void expectFirstInterruptCancels(Child& child) {
        terminal->addScript({Step::ack(), untilCancel(), Step::reply(sim::accepted()),
                             Step::waitAck(), Step::eot()});
        // The signal must not be sent until the request has arrived, or it could reach the child
        // before there is a transaction to cancel. A failed ASSERT leaves only this helper and not
        // the calling test, which is why the callers do nothing after it.
        ASSERT_TRUE(terminal->recorder().waitForRequests(1, kBound));
        child.interrupt();
        EXPECT_TRUE(waitForCancel());
        // The status is 0 although the user interrupted: the script still answers with an accepted
        // reply after the cancel, and the exit status follows that answer.
        EXPECT_EQ(child.wait(), 0) << child.err();
        EXPECT_TRUE(contains(child.err(), "velquin-cli: cancelling (Ctrl-C again aborts)\n"))
            << child.err();
    }
};

// One run of the tool and what it must leave behind. Rows are filled by position, so a new field
// belongs at the end with a default, or every row has to change.
struct Case {
    const char* label;
    std::vector<std::string> args;
    std::vector<sim::Script> scripts;  // queued in order; the default responder after them
    std::string timeout;
    // The rows tie the status to the outcome: 0 for Accepted, 1 for Refused, 2 for NotDelivered
    // and 4 for Unknown. A script can thus tell a request that never left from one that the
    // terminal may have carried out.
    int exit;
    std::vector<std::string> out;  // each must occur in stdout
    std::string err = "";          // must occur in stderr
};

TEST_F(CliEndToEnd, TransactionsPrintTheResultAndExitWithItsStatus) {
    // Has no closing brace because it is only the head of the JSON object; the fields after
    // ResultTxt differ between commands and are checked separately where they matter.
    const std::string approved =
        R"({"Code":"OK","Msg":"SUCC","Outcome":"Accepted","Detail":"","ResultCode":"000000",)"
        R"("ResultTxt":"OK")";
    // In the time-out row the script acknowledges the request and then stays silent, so after 1000
    // ms the outcome is Unknown with status 4. In the row with time-out "0" nothing is delivered,
    // hence NotDelivered with status 2. The status report row waits 500 ms before its reply, far
    // below its limit of 60000 ms.
    const std::vector<Case> table = {
        {"credit sale approved",
         {"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "100", "--json"},
         {},
         "60000",
         0,
         {approved, R"("AuthCode":"123456")", R"("ApprovedAmount":"100")"}},
        {"credit sale declined",
         {"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "100", "--json"},
         {sim::standardExchange(sim::declined("100021", "DECLINED"))},
         "60000",
         1,
         {R"({"Code":"OK","Msg":"SUCC","Outcome":"Refused","Detail":"","ResultCode":"100021",)"
          R"("ResultTxt":"DECLINED")"}},
        {"batch close, readable summary",
         {"batch", "--trans", "BATCHCLOSE", "--edc", "ALL"},
         {},
         "60000",
         0,
         {"Code: OK\nMsg: SUCC\nOutcome: Accepted\nResultCode: 000000\nResultTxt: OK\n"}},
        {"local total report",
         {"report", "--trans", "LOCALTOTALREPORT", "--edc", "ALL", "--json"},
         {},
         "60000",
         0,
         {approved}},
        {"management INIT", {"manage", "--trans", "INIT", "--json"}, {}, "60000", 0, {approved}},
        {"status report goes to stderr",
         {"batch", "--trans", "BATCHCLOSE", "--json"},
         {{Step::ack(), Step::status(3), Step::delay(500ms), Step::reply(sim::accepted()),
           Step::waitAck(), Step::eot()}},
         "60000",
         0,
         {approved},
         "velquin-cli: terminal status 3\n"},
        {"no reply within the time-out: the request may have been taken",
         {"batch", "--trans", "BATCHCLOSE", "--json"},
         {{Step::ack()}},
         "1000",
         4,
         {R"({"Code":"TimeOut")", R"("Outcome":"Unknown","Detail":"time-out while waiting)"}},
        {"unusable time-out is an error",
         {"batch", "--trans", "BATCHCLOSE", "--json"},
         {},
         "0",
         2,
         {"{\"Code\":\"ERROR\",\"Msg\":\"TIMEOUT SET ERROR\",\"Outcome\":\"NotDelivered\","
          "\"Detail\":\"TimeOut is \\\"0\\\": expected a whole number of milliseconds above 0, "
          "or -1 for no limit\"}\n"},
         "velquin-cli: the time-out \"0\" is not usable\n"},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.label);
        // Has to come first in the loop: the scripts go to the new terminal and withLink() reads
        // the new server's port. It also keeps a script left unused by one row from answering the
        // next.
        fresh();
        for (const sim::Script& script : row.scripts) terminal->addScript(script);
        Child child(withLink(row.args, row.timeout));
        // Kept as an optional so that a child still running at the end of the wait is reported as
        // such and not as a wrong status. The ASSERT then ends the whole test, with the remaining
        // rows not run.
        std::optional<int> status = child.wait();
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, row.exit) << child.err();
        const std::string out = child.out();
        for (const std::string& part : row.out) EXPECT_TRUE(contains(out, part)) << out;
        // Rows that expect JSON are recognised by their first expected part, so each row needs at
        // least one; front() on an empty list is undefined. The first newline must also be the
        // last character, which rules out a second line of output. The readable summary starts
        // with "Code:" and skips this check.
        if (row.out.front().starts_with("{")) {
            EXPECT_TRUE(out.ends_with("}\n") && out.find('\n') == out.size() - 1)
                << "one JSON object on one line: " << out;
        }
        EXPECT_TRUE(contains(child.err(), row.err)) << child.err();
    }
}

// Card data in a reply is printed as the log shows it, unless the user asks for it.
TEST_F(CliEndToEnd, CardDataOfTheReplyIsMaskedUnlessAskedFor) {
    const std::string pan = "4000056655665556";
    const std::string pinBlock = "8F3A9B2C11D4E5F6", emv = "5A0840000566556655565F2403093101";
    // Gives the masked form expected below: 2 characters of prefix and 12 digits make 14 stars,
    // then 5556 stays, and the 18 characters from the first ^ to the ? become stars, the holder's
    // name and expiry date among them.
    const std::string track1 = "%B" + pan + "^ROE/JANE^0931101?";
    const std::string track2 = ";" + pan + "=0931101?";
    // Fields of a reply are parted by 0x1c and the items within one field by 0x1f. Position gives
    // a field its meaning, so the empty strings in the replies below are placeholders and cannot
    // be dropped.
    auto body = [](std::vector<std::string> fields) { return sim::join(fields, '\x1c'); };
    auto items = [](std::vector<std::string> parts) { return sim::join(parts, '\x1f'); };
    // The card number stands both first and last in the group, so that both places where it is
    // printed, BogusAccountNum and NewAccountNo, are put to the test.
    const std::string account = items({pan, "0", "0931", "", "", pan});
    const std::string a31 =
        body({"A31", "1.40", "000000", "OK", "2", track1, track2, "", pan, "0931", "", "ksn", ""});
    const std::string t01 = body({"T01", "1.40", "000000", "OK", items({"ok", "ok", "123456"}),
                                  "01", "100", account, "ref"});
    const std::string r03 = body(
        {"R03", "1.40", "000000", "OK", "1", "1", "ok", "01", "01", "", "100", account, "ref"});
    const std::string a29 = body({"A29", "1.40", "000000", "OK", pinBlock, "ksn"});
    const std::string a41 = body({"A41", "1.40", "000000", "OK", "1", "0", pinBlock, "ksn", emv});
    const std::string stars12 = std::string(12, '*') + "5556";
    // The original card of a return in the additional group, and card numbers in fields no
    // rule names (the result text, an unknown key) beside a reference number that stays.
    const std::string orig = items({"ORIGPAN=" + pan, "ORIGEXPIRYDATE=0931"});
    // The account field is left empty here, so any card digits in the output can only have come
    // from the additional group at the end.
    const std::string t01Orig = body({"T01", "1.40", "000000", "OK", items({"ok", "ok", "123456"}),
                                      "01", "100", "", "ref", "", "", "", orig});
    const std::string t13Orig = body({"T13", "1.40", "000000", "OK", items({"ok", "ok", "123456"}),
                                      "01", "100", items({"", "", "1234"}), "ref", orig});
    const std::string r03Orig = body({"R03", "1.40", "000000", "OK", "1", "1", "ok", "01", "01", "",
                                      "100", "", "ref", "", "", "", orig});
    // The reference number has 16 digits like a card number but is expected in full, so masking
    // cannot go by the length of a run of digits alone.
    const std::string t01Free =
        body({"T01", "1.40", "000000", "OK " + pan, items({"ok", "ok", "123456"}), "01", "100", "",
              "5105105105105100", "", "", "", items({"NOTE=" + pan})});
    const std::vector<std::string> origMasked = {"<ORIGPAN>" + stars12 + "</ORIGPAN>",
                                                 "<ORIGEXPIRYDATE>****</ORIGEXPIRYDATE>"};
    struct Row {
        const char* label;
        std::vector<std::string> args;
        std::string reply;
        // Each of these must also be present when --show-card-data is given, so list only text
        // that the row's reply really holds. The row with t01Free leaves out 0931 for that reason.
        std::vector<std::string> secrets;  // none of them in the default output
        std::vector<std::string> masked;   // in the default output
    };
    // The number is searched for in pieces, 400005 and 665566, because a search for all 16 digits
    // would miss a number that was only partly masked. The last four, 5556, are left out since the
    // masked form shows them.
    const std::vector<std::string> card = {pan.substr(0, 6), pan.substr(6, 6), "0931"};
    const Row rows[] = {
        {"account input, readable",
         {"manage", "--trans", "INPUTACCOUNT"},
         a31,
         {pan.substr(0, 6), pan.substr(6, 6), "0931", "ROE/JANE"},
         {"Track1Data: " + std::string(14, '*') + "5556" + std::string(18, '*') + "\n",
          "PAN: " + stars12 + "\n", "ExpiryDate: ****\n"}},
        {"account input, JSON",
         {"manage", "--trans", "INPUTACCOUNT", "--json"},
         a31,
         {pan.substr(0, 6), pan.substr(6, 6), "0931", "ROE/JANE"},
         {"\"PAN\":\"" + stars12 + "\"", "\"ExpiryDate\":\"****\""}},
        {"credit sale, JSON",
         {"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "100", "--json"},
         t01,
         card,
         {"\"BogusAccountNum\":\"" + stars12 + "\"", "<ExpDate>****</ExpDate>",
          "<NewAccountNo>" + stars12 + "</NewAccountNo>"}},
        {"local detail report, readable",
         {"report", "--trans", "LOCALDETAILREPORT", "--edc", "ALL"},
         r03,
         card,
         {"BogusAccountNum: " + stars12 + "\n", "<ExpDate>****</ExpDate>"}},
        {"credit sale with the original card, readable",
         {"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "100"},
         t01Orig,
         card,
         origMasked},
        {"check sale with the original card, JSON",
         {"payment", "--tender", "CHECK", "--trans", "SALE", "--amount", "100", "--json"},
         t13Orig,
         card,
         origMasked},
        {"local detail report with the original card, JSON",
         {"report", "--trans", "LOCALDETAILREPORT", "--edc", "ALL", "--json"},
         r03Orig,
         card,
         origMasked},
        {"card numbers no rule names, readable",
         {"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "100"},
         t01Free,
         {pan.substr(0, 6), pan.substr(6, 6)},
         {"ResultTxt: OK " + stars12 + "\n", "<NOTE>" + stars12 + "</NOTE>",
          "RefNum: 5105105105105100\n"}},
        {"PIN block, JSON",
         {"manage", "--trans", "GETPINBLOCK", "--json"},
         a29,
         {pinBlock},
         {"\"PinBlock\":\"" + std::string(16, '*') + "\""}},
        {"card authorisation, readable",
         {"manage", "--trans", "AUTHORIZECARD"},
         a41,
         {pinBlock, emv},
         {"PinBlock: " + std::string(16, '*') + "\n", "EMVData: " + std::string(emv.size(), '*')}},
    };
    for (const Row& row : rows) {
        for (bool show : {false, true}) {
            SCOPED_TRACE(std::string(row.label) + (show ? ", --show-card-data" : ""));
            fresh();
            terminal->addScript(sim::standardExchange(sim::fixedBody(row.reply)));
            std::vector<std::string> args = row.args;
            if (show) args.push_back("--show-card-data");
            Child child(withLink(args));
            // Only the end of the run is required here; the exit status is the subject of the
            // transaction table.
            ASSERT_TRUE(child.wait().has_value());
            const std::string out = child.out();
            // One check serves both runs: without the option no secret may appear, and with it
            // every one must, which also proves that the reply carried the secret in the first
            // place.
            for (const std::string& secret : row.secrets)
                EXPECT_EQ(contains(out, secret), show) << secret << " in " << out;
            if (!show) {
                for (const std::string& part : row.masked) EXPECT_TRUE(contains(out, part)) << out;
            }
        }
    }
}

TEST_F(CliEndToEnd, AFailedConnectionSaysWhereAndWhatToDo) {
    // A loopback port that nothing listens on any more.
    const std::string closed = std::to_string(server->port());
    // Frees the port whose number was read just above. From here on withLink() cannot be used, as
    // it asks the server for its port, so the arguments are written out.
    server.reset();
    Child child({"batch", "--trans", "BATCHCLOSE", "--comm", "TCP", "--ip", "127.0.0.1", "--port",
                 closed, "--timeout", "3000"});
    // wait() gives an optional, and an empty one is unequal to any number, so a child that is
    // still running fails this check too.
    EXPECT_EQ(child.wait(), 2);
    EXPECT_TRUE(contains(child.out(), "Msg: CONNECT ERROR\n")) << child.out();
    EXPECT_TRUE(contains(child.err(), "velquin-cli: CONNECT ERROR")) << child.err();
    EXPECT_TRUE(contains(child.err(),
                         "velquin-cli: hint: is the terminal (or velquin-sim) "
                         "listening at 127.0.0.1:" +
                             closed + "?"))
        << child.err();
}

// Run in a folder without commsetting.ini and without --timeout, the tool says that the
// file is missing rather than only that no time-out is set.
TEST_F(CliEndToEnd, AFolderWithoutSettingsIsNamed) {
    ASSERT_FALSE(std::filesystem::exists("commsetting.ini"));
    // Port 0 does no harm because the missing time-out is reported before any connection: the
    // message expected is TIMEOUT SET ERROR and not CONNECT ERROR.
    Child child(
        {"batch", "--trans", "BATCHCLOSE", "--comm", "TCP", "--ip", "127.0.0.1", "--port", "0"});
    EXPECT_EQ(child.wait(), 2);
    EXPECT_TRUE(contains(child.out(), "Msg: TIMEOUT SET ERROR\n")) << child.out();
    EXPECT_TRUE(contains(child.err(), "velquin-cli: no commsetting.ini in " +
                                          std::filesystem::current_path().string() +
                                          " (the settings are read from the working directory)"))
        << child.err();
    // The message about the missing file replaces the general one; it is not printed in addition
    // to it.
    EXPECT_FALSE(contains(child.err(), "no time-out set")) << child.err();
}

TEST_F(CliEndToEnd, CreditSaleSendsTheNamedTenderTypeAndAmount) {
    Child child(withLink({"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "100"}));
    ASSERT_EQ(child.wait(), 0) << child.err();
    std::vector<std::string> requests = terminal->recorder().requests();
    // Has to be an ASSERT, since the next check reads requests[0].
    ASSERT_EQ(requests.size(), 1u);
    // The literal is split after each \x1c because a hex escape takes in every hex digit that
    // follows; "\x1c1.40" would be read as one escape, \x1c1. SALE is expected on the wire as 01
    // and the amount as the digits given.
    EXPECT_TRUE(
        requests[0].starts_with("\x02T00\x1c"
                                "1.40\x1c"
                                "01\x1c"
                                "100"))
        << requests[0];
}

struct Refused {
    const char* label;
    std::vector<std::string> args;
    // Must occur in stderr as one piece. Some rows give just the start of the message, so its tail
    // can change without breaking them.
    std::string err;
};

TEST_F(CliEndToEnd, BadCommandLinesExitWithStatus2BeforeAnythingIsSent) {
    const Refused table[] = {
        {"unknown option",
         {"payment", "--tendr", "CREDIT"},
         "velquin-cli: unknown option \"--tendr\" for payment\n"
         "Try \"velquin-cli payment --help\".\n"},
        {"unknown lookup name",
         {"payment", "--tender", "credit"},
         "velquin-cli: --tender: unknown name \"credit\""},
        {"number property given text",
         {"batch", "--set", "TransType=close"},
         "velquin-cli: --set: TransType takes a number or a known name, not \"close\" (names: "
         "BATCHCLOSE, FORCEBATCHCLOSE, BATCHCLEAR, PURGEBATCH, SAFUPLOAD, DELETESAFFILE, "
         "DELETETRANSACTION)\n"},
        {"amount in dollars",
         {"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "12.50"},
         "velquin-cli: Amount \"12.50\" is not an amount: amounts are whole cents in digits "
         "(12.50 is 1250)\n"},
        {"sale without an amount",
         {"payment", "--tender", "CREDIT", "--trans", "SALE"},
         "velquin-cli: a sale needs an amount"},
        {"option where a value belongs",
         {"batch", "--trans", "BATCHCLOSE", "--port", "--timeout", "1000"},
         "velquin-cli: --port needs a value before \"--timeout\""},
        {"unknown command", {"refund"}, "velquin-cli: unknown command \"refund\""},
        {"no command", {}, "velquin-cli: no command given"},
    };
    for (const Refused& row : table) {
        SCOPED_TRACE(row.label);
        // The row without a command must run with no arguments at all. withLink() would put --comm
        // first, and the tool would then be tested on a stray option instead.
        Child child(row.args.empty() ? row.args : withLink(row.args));
        EXPECT_EQ(child.wait(), 2);
        EXPECT_TRUE(contains(child.err(), row.err)) << child.err();
        EXPECT_EQ(child.out(), "");
    }
    // The loop never calls fresh(), so one terminal sees all the rows and this single count covers
    // every one of them.
    EXPECT_EQ(terminal->requestCount(), 0u);
}

TEST_F(CliEndToEnd, HelpDocumentsEveryCommand) {
    const std::vector<std::vector<std::string>> table = {
        {"--help"},           {"payment", "--help"}, {"manage", "--help"}, {"batch", "--help"},
        {"report", "--help"}, {"config", "--help"},  {"help", "sig2pic"},
    };
    for (const auto& args : table) {
        SCOPED_TRACE(args.front() + " " + args.back());
        Child child(args);
        EXPECT_EQ(child.wait(), 0);
        EXPECT_TRUE(child.out().starts_with("Usage: velquin-cli")) << child.out();
    }
    Child payment({"payment", "--help"});
    ASSERT_EQ(payment.wait(), 0);
    for (const char* part : {"--tender NAME", "EBT_FOODSTAMP", "\"VOID SALE\"", "--ca-file",
                             "TenderType(number)", "OrigECRRefNum", "--json"}) {
        EXPECT_TRUE(contains(payment.out(), part)) << part;
    }
}

TEST_F(CliEndToEnd, FirstCtrlCCancelsTheTransaction) {
    Child child(withLink({"batch", "--trans", "BATCHCLOSE", "--json"}));
    expectFirstInterruptCancels(child);
}

// A script's background job (`velquin-cli ... &`) starts with SIGINT ignored; `kill -INT`
// cancels it all the same.
TEST_F(CliEndToEnd, InterruptCancelsWhenStartedWithInterruptsIgnored) {
    // After -c and the script, sh takes the next argument as $0 and the rest as "$@", so the
    // tool's path lands in $0. An ignored signal stays ignored across exec, which gives the tool
    // the start being tested. The exec also replaces the shell, so the signal goes to the tool
    // itself.
    std::vector<std::string> args = {"-c", "trap '' INT; exec \"$0\" \"$@\"", VELQUIN_CLI_PATH};
    for (std::string& arg : withLink({"batch", "--trans", "BATCHCLOSE", "--json"}))
        args.push_back(arg);
    Child child("/bin/sh", args);
    expectFirstInterruptCancels(child);
}

TEST_F(CliEndToEnd, SecondCtrlCAbortsWithStatus2) {
    // The last step holds the reply for a minute, longer than the 30 s wait, so an exit seen in
    // time can only come from the second interrupt and not from an answer.
    terminal->addScript({Step::ack(), untilCancel(), Step::delay(std::chrono::minutes(1))});
    Child child(withLink({"batch", "--trans", "BATCHCLOSE", "--json"}));
    ASSERT_TRUE(terminal->recorder().waitForRequests(1, kBound));
    child.interrupt();
    // The two signals must be kept apart: a second SIGINT sent while the first is still pending
    // would merge with it, and the tool would see only one.
    ASSERT_TRUE(waitForCancel());
    child.interrupt();
    EXPECT_EQ(child.wait(), 2);
    EXPECT_TRUE(contains(child.err(), "velquin-cli: aborted\n")) << child.err();
    EXPECT_EQ(child.out(), "");
}

TEST_F(CliEndToEnd, ConfigWritesBothSettingsFilesThatTheNextRunUses) {
    Child config({"config", "--comm", "TCP", "--ip", "127.0.0.1", "--port",
                  std::to_string(server->port()), "--timeout", "60000", "--log-level", "0"});
    ASSERT_EQ(config.wait(), 0) << config.err();
    EXPECT_TRUE(
        contains(test::readFile("commsetting.ini"), "PORT=" + std::to_string(server->port())));
    EXPECT_TRUE(contains(test::readFile("LogSetting.ini"), "LOGLEVEL=0"));

    Child run({"batch", "--trans", "BATCHCLOSE", "--json"});  // no link options: the file
    EXPECT_EQ(run.wait(), 0) << run.out() << run.err();
    // Exactly one request shows two things: config itself sent nothing to the terminal, and the
    // run after it found the port through the file.
    EXPECT_EQ(terminal->requestCount(), 1u);

    Child refused({"config", "--log-switch", "on"});
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_TRUE(contains(refused.err(), "--log-switch takes 0 (off) or 1 (on)")) << refused.err();
}

TEST_F(CliEndToEnd, ConfigChecksEveryValueAndWritesOnlyTheGivenKeys) {
    Child lower({"config", "--comm", "tcp", "--log-level", "0", "--log-days", "7"});
    ASSERT_EQ(lower.wait(), 0) << lower.err();
    EXPECT_TRUE(contains(test::readFile("commsetting.ini"), "CommType=TCP\r\n"));
    const std::string log = test::readFile("LogSetting.ini");
    EXPECT_TRUE(contains(log, "LOGLEVEL=0\r\n") && contains(log, "LOGDAYS=7\r\n")) << log;
    EXPECT_FALSE(contains(log, "LOGFILEPATH") || contains(log, "LOGFILENAME")) << log;

    // The refused command mixes good values with one bad port. Both files must stay as they were,
    // so all values have to be checked before either file is written; otherwise the new address or
    // LOGLEVEL=1 would show up in the comparison.
    const std::string before = test::readFile("commsetting.ini");
    Child refused({"config", "--ip", "127.0.0.1", "--port", "x", "--log-level", "1"});
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_TRUE(contains(refused.err(), "velquin-cli: --port takes a port number 1 to 65535"))
        << refused.err();
    EXPECT_EQ(test::readFile("commsetting.ini"), before);
    EXPECT_EQ(test::readFile("LogSetting.ini"), log);
}

TEST_F(CliEndToEnd, Sig2picSaysWhatBecameOfTheConversion) {
    test::writeFile("sig.txt", "10,10^20,20^30,10^");
    struct Row {
        const char* label;
        std::vector<std::string> args;
        int exit;
        std::string out, err;
    };
    const Row table[] = {
        {"png written",
         {"sig2pic", "sig.txt", "sig.png", "--type", "png"},
         0,
         "velquin-cli: wrote sig.png\n",
         ""},
        {"BMP by default",
         {"sig2pic", "sig.txt", "sig.bmp"},
         0,
         "velquin-cli: wrote sig.bmp\n",
         ""},
        {"missing signature",
         {"sig2pic", "none.txt", "x.png", "--type", "png"},
         2,
         "",
         "velquin-cli: cannot convert none.txt: the signature file cannot be read (code -1)\n"},
        {"unknown type",
         {"sig2pic", "sig.txt", "x.gif", "--type", "gif"},
         2,
         "",
         "velquin-cli: cannot convert sig.txt: unknown picture type: bmp, ico, jpg or png (code "
         "-3)\n"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.label);
        Child child(row.args);
        EXPECT_EQ(child.wait(), row.exit);
        // Compared in full, unlike the partial checks elsewhere, so any extra line on stdout or
        // stderr fails the row.
        EXPECT_EQ(child.out(), row.out);
        EXPECT_EQ(child.err(), row.err);
    }
    // A PNG file opens with the byte 0x89 and the letters PNG, and a BMP file with BM, so this
    // checks the format written and not merely that a file of that name exists.
    EXPECT_TRUE(test::readFile("sig.png").starts_with("\x89PNG"));
    EXPECT_TRUE(test::readFile("sig.bmp").starts_with("BM"));
}

}  // namespace
}  // namespace velquin::cli
