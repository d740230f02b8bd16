// The C API's refusals and return codes, and one sale against the simulator through it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "journal/Journal.h"
#include "sim/EmulatedTerminal.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/HeldConnection.h"
#include "support/TempDir.h"
#include "velquin/velquin_c.h"
#include "velquin/version.h"

namespace {

// Calls the C interface as a register program would and checks return codes, the last error, the
// result getters and the JSON texts. Most tests run a simulated terminal in the same process and
// give the client its port; the refusal test needs no link, and the recovery test uses a listener
// that holds back its answer. The two concurrency tests keep one call waiting at the far end, make
// further calls on the same client meanwhile, then let the first one finish and check that the
// client is usable again. Client frees its handle at the end of the scope, and it is declared
// after the server so that it goes first.
struct Client {
    velquin_client* c = velquin_client_new();
    ~Client() { velquin_client_free(c); }
};

// The tests name journal.jsonl, LogSetting.ini and the log by relative paths, so they count on
// this fixture for a working folder of their own.
class CApi : public velquin::test::InTempDir {};

// The headers' version parts make their text, and the library says that text at run time,
// in C++ and in C.
TEST(Version, HeadersAndLibrarySayTheSameVersion) {
    // Parts 1, 2 and 3 would give "1.2.3". The C function returns a char pointer, so its check
    // below uses EXPECT_STREQ; EXPECT_EQ would compare addresses.
    const std::string parts = std::to_string(VELQUIN_VERSION_MAJOR) + "." +
                              std::to_string(VELQUIN_VERSION_MINOR) + "." +
                              std::to_string(VELQUIN_VERSION_PATCH);
    EXPECT_EQ(parts, VELQUIN_VERSION_STRING);
    EXPECT_EQ(velquin::version(), VELQUIN_VERSION_STRING);
    EXPECT_STREQ(velquin_version(), VELQUIN_VERSION_STRING);
}

// Runs a table of calls that build on each other, then the calls that take a NULL or that ask for
// a result before there is one.
TEST_F(CApi, RefusalsSayWhichArgumentAndWhy) {
    Client client;
    velquin_client* c = client.c;
    ASSERT_NE(c, nullptr);
    // In order, on one client: each call's code and what velquin_last_error says after it.
    struct Row {
        // Shown by SCOPED_TRACE, so a failure names its row.
        const char* label;
        // A plain function pointer: the lambdas convert to it only because they capture nothing,
        // which is why the client comes in as a parameter.
        int (*call)(velquin_client*);
        int expected;
        // Rows that succeed expect "", which also proves that a good call clears the error left by
        // the refused one before it.
        const char* error;
    } rows[] = {
        {"set before begin", [](velquin_client* c) { return velquin_set(c, "Amount", "1"); },
         VELQUIN_E_STATE, "no request: call velquin_begin first"},
        {"process before begin", [](velquin_client* c) { return velquin_process(c); },
         VELQUIN_E_STATE, "no request: call velquin_begin first"},
        {"unknown family", [](velquin_client* c) { return velquin_begin(c, "refund"); },
         VELQUIN_E_NAME, "no family \"refund\" (payment, manage, batch, report)"},
        {"payment begun", [](velquin_client* c) { return velquin_begin(c, "payment"); }, 0, ""},
        {"unknown property", [](velquin_client* c) { return velquin_set(c, "Amout", "1"); },
         VELQUIN_E_NAME, "no property \"Amout\""},
        {"property of another family",
         [](velquin_client* c) { return velquin_set(c, "VarName", "x"); }, VELQUIN_E_NAME,
         "no property \"VarName\""},
        {"unknown name", [](velquin_client* c) { return velquin_set(c, "TenderType", "PLASTIC"); },
         VELQUIN_E_VALUE,
         "TenderType takes a number or a known name, not \"PLASTIC\" (names: ALL, CREDIT, DEBIT, "
         "CHECK, EBT_FOODSTAMP, EBT_CASHBENEFIT, GIFT, LOYALTY, CASH, EBT)"},
        {"name taken", [](velquin_client* c) { return velquin_set(c, "TenderType", "CREDIT"); }, 0,
         ""},
        // Amounts: whole cents in digits only, refused with the cents meant.
        {"amount in cents", [](velquin_client* c) { return velquin_set(c, "Amount", "1250"); }, 0,
         ""},
        {"amount with a point", [](velquin_client* c) { return velquin_set(c, "Amount", "12.50"); },
         VELQUIN_E_VALUE,
         "Amount \"12.50\" is not an amount: amounts are whole cents in digits (12.50 is 1250)"},
        {"amount from a boolean",
         [](velquin_client* c) { return velquin_set(c, "TipAmt", "True"); }, VELQUIN_E_VALUE,
         "TipAmt \"True\" is not an amount: amounts are whole cents in digits (12.50 is 1250)"},
        {"empty amount", [](velquin_client* c) { return velquin_set(c, "CashBackAmt", ""); },
         VELQUIN_E_VALUE,
         "CashBackAmt \"\" is not an amount: amounts are whole cents in digits (12.50 is 1250)"},
        {"signed amount", [](velquin_client* c) { return velquin_set(c, "FuelAmt", "-5"); },
         VELQUIN_E_VALUE,
         "FuelAmt \"-5\" is not an amount: amounts are whole cents in digits, without a sign (a "
         "refund is a RETURN)"},
        {"NULL value", [](velquin_client* c) { return velquin_set(c, "Amount", nullptr); },
         VELQUIN_E_ARGUMENT, "NULL property or value"},
        {"unknown link key", [](velquin_client* c) { return velquin_set_comm(c, "SPEED", "1"); },
         VELQUIN_E_NAME,
         "no link setting \"SPEED\" (CommType, TIMEOUT, SERIALPORT, IP, PORT, BAUDRATE, CAFILE, "
         "JOURNAL, JOURNALDAYS, CANCELGRACE)"},
        {"journal path",
         [](velquin_client* c) { return velquin_set_comm(c, "JOURNAL", "j.jsonl"); }, 0, ""},
        {"journal days not a number",
         [](velquin_client* c) { return velquin_set_comm(c, "JOURNALDAYS", "week"); },
         VELQUIN_E_VALUE, "JOURNALDAYS takes a whole number, not \"week\""},
        {"port not a number", [](velquin_client* c) { return velquin_set_comm(c, "PORT", "80a"); },
         VELQUIN_E_VALUE, "PORT takes a whole number, not \"80a\""},
        {"link type in any case",
         [](velquin_client* c) { return velquin_set_comm(c, "CommType", "tcp"); }, 0, ""},
        {"unknown link type",
         [](velquin_client* c) { return velquin_set_comm(c, "CommType", "X25"); }, VELQUIN_E_VALUE,
         "CommType takes UART, TCP, SSL, HTTP or HTTPS, not \"X25\""},
        {"log level not a number",
         [](velquin_client* c) { return velquin_set_log(c, "LOGLEVEL", "high"); }, VELQUIN_E_VALUE,
         "LOGLEVEL takes a whole number, not \"high\""},
        {"log folder missing",
         [](velquin_client* c) { return velquin_set_log(c, "LOGFILEPATH", "no/such/folder"); },
         VELQUIN_E_VALUE, "LOGFILEPATH takes an existing, writable folder, not \"no/such/folder\""},
        {"unknown log key", [](velquin_client* c) { return velquin_set_log(c, "LOGCOLOR", "1"); },
         VELQUIN_E_NAME,
         "no log setting \"LOGCOLOR\" (LOGSWITCH, LOGLEVEL, LOGDAYS, LOGFILENAME, LOGFILEPATH)"},
        {"log days taken", [](velquin_client* c) { return velquin_set_log(c, "LOGDAYS", "7"); }, 0,
         ""},
    };
    // The order of the rows is part of the test. The first two need a client without a request,
    // "payment begun" opens one, and the property rows after it depend on that family: VarName is
    // refused there in the same words as the misspelt Amout.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.call(c), row.expected);
        // Read directly after the call, because the next call on this client replaces the text.
        EXPECT_STREQ(velquin_last_error(c), row.error);
    }
    // These take a property name and no client, so they work without a request; NULL counts as not
    // an amount.
    EXPECT_EQ(velquin_is_amount("Amount"), 1);
    EXPECT_EQ(velquin_is_amount("TotalCeilingAmount"), 1);
    EXPECT_EQ(velquin_is_amount("TenderType"), 0);
    EXPECT_EQ(velquin_is_amount(nullptr), 0);
    EXPECT_EQ(velquin_process(nullptr), VELQUIN_E_ARGUMENT);
    // There is no client to keep an error in, so a NULL client has a fixed text of its own.
    EXPECT_STREQ(velquin_last_error(nullptr), "NULL client");
    // Before the first velquin_process each getter has its own empty value: NULL for a property,
    // "{}" for the JSON, "" for the message and -1 for the status.
    EXPECT_EQ(velquin_get(c, "ResultCode"), nullptr);  // nothing processed yet
    EXPECT_STREQ(velquin_response_json(c), "{}");
    EXPECT_STREQ(velquin_result_msg(c), "");
    EXPECT_EQ(velquin_reported_status(c), -1);
    // Both have to accept NULL and do nothing. There is no value to check, so getting past these
    // lines is the test.
    velquin_cancel(nullptr);
    velquin_client_free(nullptr);
}

// Follows one sale from the settings to the result getters, the JSON and the events, then repeats
// it without a callback.
TEST_F(CApi, SaleThroughTheCInterface) {
    velquin::sim::Terminal terminal;
    // Declared after the terminal, which must outlive it. No emulator is attached, so the
    // terminal's own responder answers.
    velquin::sim::TcpServer server(terminal);
    Client client;
    velquin_client* c = client.c;
    const std::string port = std::to_string(server.port());
    ASSERT_EQ(velquin_set_comm(c, "CommType", "TCP"), 0);
    ASSERT_EQ(velquin_set_comm(c, "IP", "127.0.0.1"), 0);
    ASSERT_EQ(velquin_set_comm(c, "PORT", port.c_str()), 0);
    ASSERT_EQ(velquin_set_comm(c, "TIMEOUT", "20000"), 0);
    // The client holds a pointer to this vector through the user argument, so it has to exist for
    // as long as a transaction can run with the callback set.
    std::vector<std::string> events;
    velquin_set_event_callback(
        c,
        [](void* user, const char* json) {
            // push_back makes a string of its own, so the test does not rely on the json pointer
            // once the callback has returned.
            static_cast<std::vector<std::string>*>(user)->push_back(json);
        },
        &events);
    // Has to come before velquin_set, which without a request is refused with VELQUIN_E_STATE.
    ASSERT_EQ(velquin_begin(c, "payment"), 0);
    ASSERT_EQ(velquin_set(c, "TenderType", "CREDIT"), 0);
    ASSERT_EQ(velquin_set(c, "TransType", "SALE"), 0);
    // Whole cents: "100" is 1.00, and ApprovedAmount below comes back in the same form.
    ASSERT_EQ(velquin_set(c, "Amount", "100"), 0);
    ASSERT_EQ(velquin_set(c, "ECRRefNum", "R-7"), 0);

    ASSERT_EQ(velquin_process(c), VELQUIN_OK) << velquin_result_msg(c);
    EXPECT_STREQ(velquin_result_msg(c), "SUCC");
    EXPECT_STREQ(velquin_result_outcome(c), "Accepted");
    EXPECT_STREQ(velquin_result_detail(c), "");
    EXPECT_STREQ(velquin_result_ecr_refnum(c), "R-7");
    EXPECT_STREQ(velquin_get(c, "ResultCode"), "000000");
    EXPECT_STREQ(velquin_get(c, "ApprovedAmount"), "100");
    // An unknown name gives NULL and sets the last error even though the sale itself succeeded, so
    // a caller can tell a misspelt property from an empty one.
    EXPECT_EQ(velquin_get(c, "NoSuchThing"), nullptr);
    EXPECT_STREQ(velquin_last_error(c), "no property \"NoSuchThing\"");
    const std::string json = velquin_response_json(c);
    // rfind with position 0 can match only at the start, so this is a starts-with check. It also
    // fixes the order of the first three members.
    EXPECT_EQ(json.rfind("{\"Code\":\"OK\",\"Msg\":\"SUCC\",\"Outcome\":\"Accepted\"", 0), 0u)
        << json;
    EXPECT_NE(json.find("\"ResultCode\":\"000000\""), std::string::npos);

    // Guards front() and back() below, which need a vector that is not empty. The exact number of
    // events is left open.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().rfind("{\"kind\":\"Connecting\",\"ms\":", 0), 0u);
    // The "ms" value changes from run to run, so the event is checked by its beginning and its
    // end, leaving out the number between them.
    const std::string peer = ",\"link\":\"TCP\",\"peer\":\"127.0.0.1:" + port + "\"}";
    EXPECT_TRUE(events.front().ends_with(peer)) << events.front();
    EXPECT_EQ(events.back().rfind("{\"kind\":\"Finished\"", 0), 0u);
    EXPECT_NE(events.back().find("\"outcome\":\"Accepted\",\"detail\":\"\",\"ECRRefNum\":\"R-7\""),
              std::string::npos)
        << events.back();

    // Removing the callback: the next transaction reports nothing.
    velquin_set_event_callback(c, nullptr, nullptr);
    // Emptied first, so anything found in it afterwards can only come from the second transaction.
    events.clear();
    // Needs no new velquin_begin: the client keeps its request, and the same sale is sent again.
    EXPECT_EQ(velquin_process(c), VELQUIN_OK);
    EXPECT_TRUE(events.empty());
}

// LOGSWITCH given through the C API acts from the next transaction on, without
// velquin_save_log and without touching LogSetting.ini: off writes no log, on again writes one.
TEST_F(CApi, LogSwitchActsWithoutSavingTheFile) {
    velquin::sim::Terminal terminal;
    velquin::sim::TcpServer server(terminal);
    Client client;
    velquin_client* c = client.c;
    const std::string port = std::to_string(server.port());
    ASSERT_EQ(velquin_set_comm(c, "CommType", "TCP"), 0);
    ASSERT_EQ(velquin_set_comm(c, "IP", "127.0.0.1"), 0);
    ASSERT_EQ(velquin_set_comm(c, "PORT", port.c_str()), 0);
    ASSERT_EQ(velquin_set_comm(c, "TIMEOUT", "20000"), 0);
    // The request is built once and processed twice; between the two runs only LOGSWITCH changes.
    ASSERT_EQ(velquin_begin(c, "payment"), 0);
    ASSERT_EQ(velquin_set(c, "TenderType", "CREDIT"), 0);
    ASSERT_EQ(velquin_set(c, "TransType", "SALE"), 0);
    ASSERT_EQ(velquin_set(c, "Amount", "100"), 0);

    ASSERT_EQ(velquin_set_log(c, "LOGSWITCH", "0"), 0);
    ASSERT_EQ(velquin_process(c), VELQUIN_OK) << velquin_result_msg(c);
    // Must be checked before the switch is turned on again. Only because the file is missing here
    // does its presence at the end show that the second transaction wrote it.
    EXPECT_FALSE(std::filesystem::exists(velquin::test::todaysLogFile()));
    EXPECT_FALSE(std::filesystem::exists("LogSetting.ini"));

    ASSERT_EQ(velquin_set_log(c, "LOGSWITCH", "1"), 0);
    ASSERT_EQ(velquin_process(c), VELQUIN_OK) << velquin_result_msg(c);
    EXPECT_TRUE(std::filesystem::exists(velquin::test::todaysLogFile()));
    EXPECT_FALSE(std::filesystem::exists("LogSetting.ini"));
}

// Two velquin_process on one client at once (two Node "async" calls): the second returns
// VELQUIN_E_BUSY at once and sends nothing, the client's calls show that refusal while the
// sale runs, and the sale ends with its own result. The sale is held in the emulated
// terminal's card wait until it is cancelled.
TEST_F(CApi, ASecondProcessWhileOneRunsIsRefusedAtOnce) {
    using namespace std::chrono_literals;
    velquin::Clock::setSpeedUp(1);
    velquin::sim::EmulatorOptions options;
    // Longer than both 20 second waits below, so the test can pass only if velquin_cancel ends the
    // card wait early.
    options.cardDelay = 60s;
    // The callback below waits for a StatusReport event, and a short interval brings the first one
    // soon.
    options.statusInterval = 100ms;
    velquin::sim::EmulatedTerminal emulator(options);
    velquin::sim::Terminal terminal;
    // Attached before the server starts, so even the first connection meets the emulator.
    emulator.attach(terminal, velquin::sim::Wire::Stream);
    velquin::sim::TcpServer server(terminal);
    Client client;
    velquin_client* c = client.c;
    const std::string port = std::to_string(server.port());
    ASSERT_EQ(velquin_set_comm(c, "CommType", "TCP"), 0);
    ASSERT_EQ(velquin_set_comm(c, "IP", "127.0.0.1"), 0);
    ASSERT_EQ(velquin_set_comm(c, "PORT", port.c_str()), 0);
    ASSERT_EQ(velquin_set_comm(c, "TIMEOUT", "20000"), 0);
    ASSERT_EQ(velquin_begin(c, "payment"), 0);
    ASSERT_EQ(velquin_set(c, "TenderType", "CREDIT"), 0);
    ASSERT_EQ(velquin_set(c, "TransType", "SALE"), 0);
    ASSERT_EQ(velquin_set(c, "Amount", "1250"), 0);

    // The callback, on the sale's thread, tries to start another one.
    struct Watch {
        velquin_client* c = nullptr;
        // Atomic because the callback runs on the sale's thread, while the object belongs to the
        // test's thread.
        std::atomic<bool> seen{false};
        // Carries the refused call's return code from the callback to the test. A promise takes a
        // value only once; a second set_value would throw.
        std::promise<int> fromCallback;
    } watch;
    watch.c = c;
    velquin_set_event_callback(
        c,
        [](void* user, const char* json) {
            auto* w = static_cast<Watch*>(user);
            // Other events are passed over: a status report shows that the terminal has the
            // request and is working on it.
            if (std::string(json).find("\"StatusReport\"") == std::string::npos) return;
            // exchange returns the old value, so the first report sees false and makes the call,
            // and later reports see true and skip it. The call is made from inside the running
            // transaction, so it has to be refused and not wait for the sale to end.
            if (!w->seen.exchange(true)) w->fromCallback.set_value(velquin_process(w->c));
        },
        &watch);
    // launch::async is needed: with the default policy the call could be put off until get(), and
    // no sale would be running. The future's destructor waits for the thread, and since it is
    // declared after watch and client, both outlive the sale even if an assertion ends the test
    // early.
    std::future<int> sale = std::async(std::launch::async, [c] { return velquin_process(c); });
    std::future<int> reentry = watch.fromCallback.get_future();
    // Once this is ready the sale is known to be under way, so the calls below overlap it without
    // the test having to sleep.
    ASSERT_EQ(reentry.wait_for(20s), std::future_status::ready) << "no card wait";
    EXPECT_EQ(reentry.get(), VELQUIN_E_BUSY);

    // The detail names the call that is running, by family and transaction type, not the one that
    // was refused.
    constexpr const char* kDetail = "payment SALE is running; this call sent nothing";
    // The same refusal again, this time from a thread other than the sale's.
    EXPECT_EQ(velquin_process(c), VELQUIN_E_BUSY);
    EXPECT_STREQ(velquin_result_msg(c), "TRANSACTION IN PROGRESS");
    EXPECT_STREQ(velquin_result_outcome(c), "NotDelivered");
    EXPECT_STREQ(velquin_result_detail(c), kDetail);
    // Empty because the refused call never became a transaction and so has no reference number.
    EXPECT_STREQ(velquin_result_ecr_refnum(c), "");
    EXPECT_STREQ(velquin_last_error(c),
                 (std::string("TRANSACTION IN PROGRESS: ") + kDetail).c_str());
    EXPECT_EQ(velquin_get(c, "ResultCode"), nullptr);
    // Compared as a whole: a refusal has these four members and no response properties, and
    // nothing in it varies.
    EXPECT_EQ(std::string(velquin_response_json(c)),
              std::string("{\"Code\":\"ERROR\",\"Msg\":\"TRANSACTION IN PROGRESS\",") +
                  "\"Outcome\":\"NotDelivered\",\"Detail\":\"" + kDetail + "\"}");
    // Nothing of the client changes under the sale.
    EXPECT_EQ(velquin_begin(c, "manage"), VELQUIN_E_BUSY);
    EXPECT_EQ(velquin_set(c, "Amount", "1"), VELQUIN_E_BUSY);
    EXPECT_EQ(velquin_set_comm(c, "TIMEOUT", "1000"), VELQUIN_E_BUSY);
    EXPECT_EQ(velquin_set_log(c, "LOGDAYS", "3"), VELQUIN_E_BUSY);
    EXPECT_EQ(velquin_save_log(c), VELQUIN_E_BUSY);
    // Nor of the journal: the journal calls hold the client as a transaction does.
    EXPECT_EQ(velquin_pending_json(c), nullptr);
    EXPECT_EQ(velquin_recover_json(c, ""), nullptr);
    EXPECT_EQ(velquin_acknowledge(c, "1"), VELQUIN_E_BUSY);
    EXPECT_STREQ(velquin_last_error(c),
                 (std::string("TRANSACTION IN PROGRESS: ") + kDetail).c_str());

    // The one call here that must get through while the sale runs; without it the sale would stay
    // in the card wait.
    velquin_cancel(c);
    ASSERT_EQ(sale.wait_for(20s), std::future_status::ready) << "the sale did not end";
    // VELQUIN_OK says that the exchange with the terminal was completed, not that the sale was
    // approved. The terminal's verdict is in the outcome and ResultCode that follow.
    EXPECT_EQ(sale.get(), VELQUIN_OK) << velquin_result_msg(c);
    EXPECT_STREQ(velquin_result_outcome(c), "Refused");  // ABORTED by the cancel
    EXPECT_STREQ(velquin_get(c, "ResultCode"), "100002");
    // The refusals had left their text here; the end of the sale replaces it with its own state,
    // which has no error.
    EXPECT_STREQ(velquin_last_error(c), "");
    // The one request is the sale. Neither of the two refused velquin_process calls adds to the
    // count, and neither does the cancel.
    EXPECT_EQ(terminal.requestCount(), 1u) << "a refused call sent a request";
    EXPECT_TRUE(emulator.shop().records().empty()) << "the terminal charged a card";
    // The client is whole again: the request is the sale's, the settings take changes.
    EXPECT_EQ(velquin_set(c, "Amount", "1"), 0);
    EXPECT_EQ(velquin_set_comm(c, "TIMEOUT", "1000"), 0);
}

// A journal call holds the client as a transaction does, so the other direction is refused
// the same way: while a recovery waits for the terminal, velquin_process and every other
// journal call are refused at once (VELQUIN_E_BUSY, or NULL) with nothing sent, and the
// client's calls show the refusal naming the recovery. The terminal is a listener that holds
// the recovery's question until the test lets it go.
TEST_F(CApi, ATransactionWhileARecoveryRunsIsRefusedAtOnce) {
    {
        // Writes the journal by hand in a block of its own, so that the journal and its session
        // are gone before the client works with the same file.
        velquin::Journal journal("journal.jsonl");
        velquin::Journal::Session session;
        std::string error;
        ASSERT_TRUE(journal.open(session, error)) << error;
        // A "sent" record with nothing after it is what makes the entry pending: the request went
        // out and no end was noted.
        velquin::JournalRecord sent;  // a register that died in the card wait
        sent.set("id", session.nextId());
        sent.set("event", "sent");
        sent.set("time", velquin::Journal::now());
        // Only the first pair spells out its type. The braced ones after it take the same type,
        // with both members as const char pointers.
        for (auto [key, value] : {std::pair{"tender", "CREDIT"},
                                  {"trans", "SALE"},
                                  {"amount", "100"},
                                  {"ecrRefNum", "POS-7"}}) {
            sent.set(key, value);
        }
        ASSERT_TRUE(session.append(sent, error)) << error;
    }
    velquin::test::HeldConnection held;
    Client client;
    velquin_client* c = client.c;
    const std::string port = std::to_string(held.port());
    // The pairs hold only pointers, so port must be a named string that lives through the loop; a
    // temporary's text would be gone.
    for (auto [key, value] : {std::pair{"CommType", "TCP"},
                              {"IP", "127.0.0.1"},
                              {"PORT", port.c_str()},
                              {"TIMEOUT", "20000"},
                              {"JOURNAL", "journal.jsonl"}}) {
        ASSERT_EQ(velquin_set_comm(c, key, value), 0) << key;
    }
    // A complete payment is prepared so that the refusal of velquin_process below can come only
    // from the running recovery and not from a missing request.
    ASSERT_EQ(velquin_begin(c, "payment"), 0);
    ASSERT_EQ(velquin_set(c, "TenderType", "CREDIT"), 0);
    ASSERT_EQ(velquin_set(c, "TransType", "SALE"), 0);
    ASSERT_EQ(velquin_set(c, "Amount", "1250"), 0);

    std::future<std::string> recovery = std::async(std::launch::async, [c] {
        const char* json = velquin_recover_json(c, "POS-7");
        // Copied on the recovery's own thread, so the check does not depend on what the client's
        // text holds after later calls. NULL gets a word of its own because std::string must not
        // be built from a null pointer.
        return std::string(json == nullptr ? "NULL" : json);
    });
    // From here on the recovery has sent its question and has no answer, so every call below
    // surely overlaps it.
    ASSERT_TRUE(held.waitHeard()) << "the recovery did not ask the terminal";

    constexpr const char* kDetail = "velquin_recover_json is running; this call sent nothing";
    EXPECT_EQ(velquin_process(c), VELQUIN_E_BUSY);
    // POS-7 is a real entry of this journal, so only the busy client can be the reason for
    // refusing it here and in the second recovery below.
    EXPECT_EQ(velquin_acknowledge(c, "POS-7"), VELQUIN_E_BUSY);
    EXPECT_EQ(velquin_pending_json(c), nullptr);
    EXPECT_EQ(velquin_unacknowledged_json(c), nullptr);
    EXPECT_EQ(velquin_recover_json(c, "POS-7"), nullptr);
    EXPECT_EQ(velquin_set_comm(c, "TIMEOUT", "1000"), VELQUIN_E_BUSY);
    EXPECT_STREQ(velquin_result_msg(c), "TRANSACTION IN PROGRESS");
    EXPECT_STREQ(velquin_result_detail(c), kDetail);
    EXPECT_STREQ(velquin_last_error(c),
                 (std::string("TRANSACTION IN PROGRESS: ") + kDetail).c_str());

    // Has to come before the wait for the future, or the recovery would still be waiting for its
    // answer.
    held.release();  // the connection closes unanswered
    ASSERT_EQ(recovery.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the recovery did not end";
    const std::string recovered = recovery.get();
    // Without an answer the recovery cannot tell whether the card was charged, so it reports
    // Unknown and does not settle the entry.
    EXPECT_NE(recovered.find("\"ECRRefNum\":\"POS-7\",\"Resolution\":\"Unknown\""),
              std::string::npos)
        << recovered;
    // The client is whole again, the entry still pending; no result was ever shown.
    EXPECT_STREQ(velquin_last_error(c), "");
    // The refused calls had put "TRANSACTION IN PROGRESS" here. It is empty again because this
    // client has not processed a transaction.
    EXPECT_STREQ(velquin_result_msg(c), "");
    // Checked for NULL before a string is made of it. The entry must still be listed so that a
    // later start can ask about it again.
    const char* pending = velquin_pending_json(c);
    ASSERT_NE(pending, nullptr) << velquin_last_error(c);
    EXPECT_NE(std::string(pending).find("\"ECRRefNum\":\"POS-7\""), std::string::npos) << pending;
    EXPECT_EQ(velquin_set_comm(c, "TIMEOUT", "1000"), 0);
}

// The journal through the C interface: the same JSON as velquin-cli's, and the
// acknowledgement that takes an entry off the start-up's list.
TEST_F(CApi, JournalEntriesAreListedRecoveredAndAcknowledged) {
    velquin::sim::Terminal terminal;
    velquin::sim::TcpServer server(terminal);
    Client client;
    velquin_client* c = client.c;
    // Asked before the JOURNAL setting below, which is the one thing these calls cannot do
    // without.
    EXPECT_EQ(velquin_pending_json(c), nullptr);  // no journal set
    EXPECT_STREQ(velquin_last_error(c), "no journal file set");
    const std::string port = std::to_string(server.port());
    for (auto [key, value] : {std::pair{"CommType", "TCP"},
                              {"IP", "127.0.0.1"},
                              {"PORT", port.c_str()},
                              {"TIMEOUT", "20000"},
                              {"JOURNAL", "journal.jsonl"}}) {
        ASSERT_EQ(velquin_set_comm(c, key, value), 0) << key;
    }
    ASSERT_EQ(velquin_begin(c, "payment"), 0);
    ASSERT_EQ(velquin_set(c, "TenderType", "CREDIT"), 0);
    ASSERT_EQ(velquin_set(c, "TransType", "SALE"), 0);
    ASSERT_EQ(velquin_set(c, "Amount", "100"), 0);
    ASSERT_EQ(velquin_process(c), VELQUIN_OK) << velquin_result_msg(c);
    // No ECRRefNum was set, so the library made one. The copy is the key for the calls below and
    // is compared with the client's result at the end.
    const std::string ecr = velquin_result_ecr_refnum(c);

    // The sale has ended, so it is not pending, yet it stays in the unacknowledged list until it
    // is acknowledged.
    EXPECT_STREQ(velquin_pending_json(c), "[]");
    const std::string open = velquin_unacknowledged_json(c);
    // The library's ECRRefNum ends with the journal id.
    ASSERT_EQ(ecr.size(), 20u) << ecr;
    EXPECT_EQ(open.rfind("[{\"JournalId\":\"" + ecr.substr(6) + "\"", 0), 0u) << open;
    EXPECT_NE(open.find("\"State\":\"ended\",\"Detail\":\"\",\"Outcome\":\"Accepted\""),
              std::string::npos)
        << open;
    // An entry that has already ended can be recovered too. Only the presence of a Resolution is
    // checked, not its value.
    const std::string recovered = velquin_recover_json(c, ecr.c_str());
    EXPECT_NE(recovered.find("\"ECRRefNum\":\"" + ecr + "\",\"Resolution\":"), std::string::npos)
        << recovered;
    // A NULL key and an unknown one both give NULL; the error text below belongs to the later
    // call.
    EXPECT_EQ(velquin_recover_json(c, nullptr), nullptr);
    EXPECT_EQ(velquin_recover_json(c, "no-such"), nullptr);
    EXPECT_STREQ(velquin_last_error(c), "no journal entry with the id or ECRRefNum no-such");

    // An unknown key and a NULL one have different codes, and neither takes the real entry off the
    // list.
    EXPECT_EQ(velquin_acknowledge(c, "no-such"), VELQUIN_E_NAME);
    EXPECT_EQ(velquin_acknowledge(c, nullptr), VELQUIN_E_ARGUMENT);
    // The ECRRefNum serves as the key here, although the entry also has a journal id.
    EXPECT_EQ(velquin_acknowledge(c, ecr.c_str()), 0) << velquin_last_error(c);
    EXPECT_STREQ(velquin_unacknowledged_json(c), "[]");
    EXPECT_STREQ(velquin_result_ecr_refnum(c), ecr.c_str());  // the result stays
}

}  // namespace
