// The serial link of the real library against the simulated terminal over a real
// pseudo-terminal: what the caller sees, what the log says, the exact bytes the terminal
// received, and the line settings the library left on the device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MTimer.h"
#include "core/common.h"
#include "log/Log.h"
#include "sim/EmulatedTerminal.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "sim/SerialFront.h"
#include "sim/Terminal.h"
#include "support/LinkFixtures.h"
#include "support/LinkHarness.h"
#include "support/LinkLog.h"
#include "support/TempDir.h"
#include "transport/ComAccess.h"
#include "transport/LinkContext.h"
#include "transport/Links.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using test::codeName;
using test::joined;
using test::kAck;
using test::kBatchClose;
using test::kBound;
using test::kCancelFrame;
using test::kNak;

// Texts of the link's error records in today's log, in order.
std::vector<std::string> linkErrors() {
    return test::errorRecordsOf({"doUART", "UARTSend", "UARTRecv", "RecvUartByETX",
                                 "RecvUartByETXwithoutSTX", "uart_read"});
}

using namespace std::chrono_literals;
using sim::Step;

std::vector<std::string> times(int n, const std::string& text) {
    return std::vector<std::string>(static_cast<size_t>(n), text);
}

std::string repeat(int n, const std::string& bytes) {
    std::string out;
    for (int i = 0; i < n; ++i) out += bytes;
    return out;
}

// A batch close reply body cut into pieces, to be sent as packets.
std::vector<std::string> cut(const std::string& body, std::vector<size_t> at) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end : at) {
        pieces.push_back(body.substr(start, end - start));
        start = end;
    }
    pieces.push_back(body.substr(start));
    return pieces;
}

// ACK, then the pieces as packets, each acknowledged: flag "1" on all but the last, which
// carries lastFlag; then EOT, or silence.
sim::Script packets(const std::vector<std::string>& pieces, bool endWithEot = true,
                    char lastFlag = '0') {
    sim::Script script = {Step::ack()};
    for (size_t i = 0; i < pieces.size(); ++i) {
        sim::FrameOptions options;
        options.flag = i + 1 < pieces.size() ? '1' : lastFlag;
        script.push_back(Step::reply(pieces[i], options));
        script.push_back(Step::waitAck());
    }
    if (endWithEot) script.push_back(Step::eot());
    return script;
}

class SerialLinkTest : public test::InTempDir {
  protected:
    // The 3 s answer wait, the 1 s and 3 s gaps and the NAK rounds run 10 times faster.
    // The simulator keeps real time, so what it does right away is still "at once".
    static void SetUpTestSuite() { Clock::setSpeedUp(10); }

    void SetUp() override {
        InTempDir::SetUp();
        freshTerminal();
    }
    void TearDown() override {
        front.reset();
        InTempDir::TearDown();
    }

    // A new terminal on a new line and an empty log, for the next row of a table.
    void freshTerminal() {
        front.reset();
        terminal = std::make_unique<sim::Terminal>();
        front = std::make_unique<sim::SerialFront>(*terminal);
        std::filesystem::remove(test::todaysLogFile());
    }

    const std::string& device() const { return front->devicePath(); }

    // A batch close (one frame "B00...") over the serial link.
    const ProcessTransResult& batchClose(Velquin& v, const std::string& timeout,
                                         const std::string& baudRate = "9600",
                                         std::string port = "") {
        CommSetting setting;
        setting.setCommType("UART");
        setting.setSerialPort(port.empty() ? device() : port);
        setting.setBaudRate(baudRate);
        setting.setTimeOut(timeout);
        v.setCommSetting(setting);
        BatchRequest request;
        request.TransType = 1;
        request.EDCType = 0;
        v.setBatchRequest(request);
        return v.ProcessTrans();
    }

    // Every byte the library wrote besides its request frames (answers, cancel frames),
    // once the terminal has received all of it.
    std::string answers() { return test::serialAnswers(device(), terminal->recorder()); }

    std::unique_ptr<sim::Terminal> terminal;
    std::unique_ptr<sim::SerialFront> front;
};

struct Exchange {
    const char* label;
    std::vector<sim::Script> scripts;  // one per sending of the request frame
    const char* timeout;
    ProcessTransResultCode code;
    const char* msg;
    std::vector<std::string> errors;    // the link's error records, in order
    std::string answers;                // bytes the library sent besides its request frames
    size_t sendings = 1;                // of the request frame
    const char* resultCode = "000000";  // of the unpacked reply, when the code is OK
    int32_t reported = -1;              // GetReportedStatus afterwards
};

TEST_F(SerialLinkTest, ExchangesEndAsTheTerminalLeadsThem) {
    using C = ProcessTransResultCode;
    const auto reply = [] { return Step::reply(sim::accepted()); };
    const std::string closeReply = sim::replyBody("B01", "000000", "OK");
    const std::vector<std::string> thirds = cut(closeReply, {5, 12});
    const std::string huge = sim::replyFrame(std::string(5994, 'a'));  // 6000 bytes
    // A status report and the reply right behind it, in one write.
    const Step statusAndReply =
        Step::custom("status + reply", [](const sim::Request& request, sim::Session& session) {
            return session.write(sim::replyFrame(sim::statusBody("4")) +
                                 sim::replyFrame(sim::accepted()(request)));
        });

    const std::vector<Exchange> table = {
        {"single packet + EOT", {sim::standardExchange()}, "60000", C::OK, "SUCC", {}, kAck},
        {"single packet + silence: the reply stands after one second",
         {{Step::ack(), reply(), Step::waitAck()}},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"no time limit", {sim::standardExchange()}, "-1", C::OK, "SUCC", {}, kAck},
        {"three packets 1, 1, 0 + EOT: the bodies are joined",
         {packets(thirds)},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck + kAck + kAck},
        {"silence after the second packet: a NAK every 3 s, the fifth ends it",
         {packets({thirds[0], thirds[1]}, false, '1')},
         "60000",
         C::ERROR,
         "RECV DATA ERROR",
         {"Uart Receive data error,over 6 times "},
         kAck + kAck + repeat(5, kNak)},
        {"bad LRC on the first packet, then a good one",
         {{Step::ack(), Step::replyUntilAck(sim::accepted(), sim::spoiledOn({1})), Step::eot()}},
         "60000",
         C::OK,
         "SUCC",
         {"LRC Verify Error"},
         kNak + kAck},
        {"three bad packets",
         {{Step::ack(), Step::replyUntilAck(sim::accepted(), sim::spoiledOn({1, 2, 3}))}},
         "60000",
         C::TimeOut,
         "RECV DATA ERROR",
         {"LRC Verify Error", "LRC Verify Error", "LRC Verify Error", "Uart Recv TimeOut",
          "Uart Recv TimeOut"},
         kNak + kNak + kNak},
        {"NAK twice, then ACK on the request frame",
         {{Step::nak()}, {Step::nak()}, sim::standardExchange()},
         "60000",
         C::OK,
         "SUCC",
         times(2, "Uart recv nak, re-send"),
         kAck,
         3},
        {"three NAKs on the request frame",
         {{Step::nak()}, {Step::nak()}, {Step::nak()}},
         "60000",
         C::ERROR,
         "SEND DATA RECV ACK ERROR",
         {"Uart recv nak, re-send", "Uart recv nak, re-send", "Uart recv nak, re-send",
          "UART Send error", "UARTSend error = -1"},
         "",
         3},
        {"no answer to the request frame: three sendings 3 s apart",
         {{}, {}, {}},
         "60000",
         C::ERROR,
         "SEND DATA RECV ACK ERROR",
         {"Uart recv ack error,continue,ack=0", "Uart recv ack error,continue,ack=0",
          "Uart recv ack error,continue,ack=0", "UART Send error", "UARTSend error = -1"},
         "",
         3},
        {"a byte other than ACK or NAK, then nothing: the value is recorded",
         {{Step::byte('\xf0')}, sim::standardExchange()},
         "60000",
         C::OK,
         "SUCC",
         {"Uart recv ack error,continue,ack=-16"},
         kAck,
         2},
        {"junk before the ACK is passed over",
         {{Step::bytes("?!"), Step::ack(), reply(), Step::waitAck(), Step::eot()}},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"junk before the STX is ignored",
         {{Step::ack(), Step::bytes("xyz\x03"), reply(), Step::waitAck(), Step::eot()}},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"EOT first",
         {{Step::ack(), Step::eot()}},
         "60000",
         C::ERROR,
         "SESSION END",
         {"Uart Session End"},
         ""},
        {"status report A35 before the reply: not answered, reported once",
         {{Step::ack(), Step::status(2), Step::delay(20ms), reply(), Step::waitAck(), Step::eot()}},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck,
         1,
         "000000",
         2},
        {"status report and the reply in one piece: the reply is kept",
         {{Step::ack(), statusAndReply, Step::waitAck(), Step::eot()}},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck,
         1,
         "000000",
         4},
        {"status report without a digit: nothing to report",
         {{Step::ack(), Step::status("busy"), reply(), Step::waitAck(), Step::eot()}},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck},
        {"a 6000-byte packet is refused after its 5120th byte",
         {{Step::ack(), Step::bytes(huge), Step::waitNak(), Step::replyUntilAck(), Step::eot()}},
         "60000",
         C::OK,
         "SUCC",
         {"Uart Recv size beyond Max size 4096 bytes"},
         kNak + kAck},
        {"a packet after a last packet",
         {{Step::ack(), reply(), Step::waitAck(), reply()}},
         "60000",
         C::ERROR,
         "RECV DATA ERROR",
         {"Uart Receive error"},
         kAck},
        {"declined reply is unpacked",
         {{Step::ack(), Step::reply(sim::declined("100023", "NOT FOUND")), Step::waitAck(),
           Step::eot()}},
         "60000",
         C::OK,
         "SUCC",
         {},
         kAck,
         1,
         "100023"},
        {"deadline after packets were joined",
         {packets({thirds[0], thirds[1]}, false, '1')},
         "2000",
         C::TimeOut,
         "SESSION END",
         {"Uart Recv TimeOut"},
         kAck + kAck + kNak},
    };
    for (const Exchange& row : table) {
        SCOPED_TRACE(row.label);
        freshTerminal();
        for (const sim::Script& script : row.scripts) terminal->addScript(script);

        Velquin v;
        const ProcessTransResult& result = batchClose(v, row.timeout);
        EXPECT_STREQ(codeName(result.Code), codeName(row.code));
        EXPECT_EQ(result.Msg, row.msg);
        std::vector<std::string> errors = linkErrors();
        EXPECT_EQ(errors, row.errors) << "records:" << joined(errors);
        EXPECT_EQ(sim::bracketed(answers()), sim::bracketed(row.answers));
        // The request frame went out whole, the same every time.
        std::vector<std::string> requests = terminal->recorder().requests();
        ASSERT_EQ(requests.size(), row.sendings);
        for (const std::string& frame : requests) {
            EXPECT_EQ(frame.substr(0, kBatchClose.size()), kBatchClose);
            EXPECT_TRUE(sim::lrcMatches(frame));
            EXPECT_EQ(frame, requests[0]);
        }
        if (row.code == C::OK) {
            ASSERT_NE(v.getBatchResponse(), nullptr);
            EXPECT_EQ(v.getBatchResponse()->ResultCode.value_or("(none)"), row.resultCode);
        } else {
            EXPECT_EQ(v.getBatchResponse(), nullptr);
        }
        EXPECT_EQ(v.GetReportedStatus(), row.reported);
        EXPECT_EQ(v.GetReportedStatus(), -1);
    }
}

// What a terminal wrote while no transaction ran (its ACK, status reports and approved reply
// for a register that was killed) waits on the line for the next process. None of it is
// taken for the next transaction: that gets the answer to its own request.
TEST_F(SerialLinkTest, BytesOnTheLineBeforeATransactionAreNotItsReply) {
    const std::string stale = kAck + sim::replyFrame(sim::statusBody("1")) +
                              sim::replyFrame(sim::replyBody("B01", "000000", "OK")) + "\x04";
    const std::string queued = "stale bytes queued";
    // A transaction before leaves the line raw, as a killed process leaves it: a line in
    // its default (canonical) mode would itself eat control bytes of what follows.
    terminal->addScript(sim::standardExchange());
    {
        Velquin before;
        ASSERT_EQ(batchClose(before, "60000").Code, ProcessTransResultCode::OK);
    }
    terminal->addScript(
        {Step::bytes(stale), Step::custom("note", [&](const sim::Request&, sim::Session& session) {
             session.note(queued);
             return true;
         })});
    // A request of a process that is gone: the terminal answers it, and nobody reads that.
    {
        int fd = ::open(device().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string request = sim::frame(std::string("T00") + common::FS + "1.40");
        EXPECT_EQ(::write(fd, request.data(), request.size()),
                  static_cast<ssize_t>(request.size()));
        ::close(fd);
    }
    ASSERT_TRUE(terminal->recorder().waitFor(
        [&](const std::vector<sim::Event>& events) {
            for (const sim::Event& e : events) {
                if (e.kind == sim::Event::Kind::Note && e.bytes == queued) return true;
            }
            return false;
        },
        kBound));
    std::filesystem::remove(test::todaysLogFile());

    terminal->addScript({Step::ack(), Step::reply(sim::declined("100023", "NOT FOUND")),
                         Step::waitAck(), Step::eot()});
    Velquin v;
    const ProcessTransResult& result = batchClose(v, "60000");
    EXPECT_STREQ(codeName(result.Code), codeName(ProcessTransResultCode::OK)) << result.Msg;
    ASSERT_NE(v.getBatchResponse(), nullptr);
    EXPECT_EQ(v.getBatchResponse()->ResultCode.value_or("(none)"), "100023");
    EXPECT_EQ(linkErrors(), std::vector<std::string>{});
}

// A register gave up during the card wait without a cancel, as a killed one does: the
// terminal completes that sale and sends its status reports and reply to nobody. A payment
// sent meanwhile is queued there, and every copy sent again would charge once more. It goes
// out once; the owed reply is acknowledged, so the terminal turns to it at once.
TEST_F(SerialLinkTest, APaymentIsNotSentAgainIntoATerminalBusyWithAnother) {
    sim::EmulatorOptions options;
    options.cardDelay = 500ms;  // real time; an ACK window is 300 ms here
    options.statusInterval = 100ms;
    options.replyAckWait = 300ms;
    sim::EmulatedTerminal emulator(options);
    emulator.attach(*terminal, sim::Wire::Serial);
    // The front serves with the emulator: it stops first, however the test ends.
    struct StopFront {
        std::unique_ptr<sim::SerialFront>& front;
        ~StopFront() { front.reset(); }
    } stopFront{front};
    auto sale = [&](Velquin& v, const char* timeout, const char* ecr) {
        CommSetting setting;
        setting.setCommType("UART");
        setting.setSerialPort(device());
        setting.setBaudRate("9600");
        setting.setTimeOut(timeout);
        setting.setCancelGrace("0");
        v.setCommSetting(setting);
        PaymentRequest request = test::creditSale("700");
        request.ECRRefNum = ecr;
        v.setPaymentRequest(request);
        return v.ProcessTrans().Outcome;
    };
    Velquin gone;
    ASSERT_EQ(sale(gone, "1000", "GONE-1"), ProcessTransOutcome::Unknown);
    Velquin next;
    EXPECT_EQ(sale(next, "60000", "NEXT-1"), ProcessTransOutcome::Accepted);
    ASSERT_NE(next.getPaymentResponse(), nullptr);
    EXPECT_EQ(next.getPaymentResponse()->RefNum.value_or(""), "2");

    answers();  // everything the library wrote has arrived
    size_t requests = 0;
    for (const sim::Event& e : terminal->recorder().events(0)) requests += e.isRequest();
    EXPECT_EQ(requests, 2u);
    const std::vector<sim::Shop::Record> records = emulator.shop().records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].ecrRefNum, "NEXT-1");
}

TEST_F(SerialLinkTest, TheLibraryLeavesARaw8N1LineAtTheSetSpeed) {
    struct Row {
        const char* baud;
        speed_t speed;
    } rows[] = {{"1200", B1200}, {"9600", B9600}, {" 19200 ", B19200}, {"115200", B115200}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.baud);
        freshTerminal();
        Velquin v;
        const ProcessTransResult& result = batchClose(v, "60000", row.baud);
        ASSERT_STREQ(codeName(result.Code), "OK") << result.Msg;

        int fd = ::open(device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "the port is released after the transaction";
        termios tio{};
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        ::close(fd);
        EXPECT_EQ(cfgetospeed(&tio), row.speed);
        EXPECT_EQ(cfgetispeed(&tio), row.speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_NE(
            test::readFile(test::todaysLogFile()).find("CommType = UART,SerialPort =" + device()),
            std::string::npos);
    }
}

TEST_F(SerialLinkTest, APortThatCannotBeOpenedEndsBeforeAnythingIsSent) {
    ComAccess holder;
    struct Row {
        const char* label;
        std::string baud;
        std::string port;  // "" for the simulator's line
        bool hold;         // another program holds the port
        std::string reason;
    };
    const std::string gone = "/dev/velquin-no-such-port";
    const std::vector<Row> rows = {
        {"baud rate not a number", "fast", "", false,
         "Baud rate is not a positive number: \"fast\""},
        {"negative baud rate", "-9600", "", false, "Baud rate is not a positive number: \"-9600\""},
        {"unsupported speed", "12345", "", false, ": Open(): unsupported baud rate 12345: (22) "},
        {"no such device", "9600", gone, false, gone + ": Open(): open() failed: (2) "},
        {"port held by another program", "9600", "", true,
         ": Open(): flock() failed, the port is in use: (11) "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshTerminal();
        if (row.hold) {
            ASSERT_EQ(holder.Open(device(), 9600, 0, 0, 8), 1);
        }
        Velquin v;
        const ProcessTransResult& result = batchClose(v, "60000", row.baud, row.port);
        holder.Close();
        EXPECT_STREQ(codeName(result.Code), "ERROR");
        EXPECT_EQ(result.Msg, "OPEN PORT FAILED");
        std::vector<std::string> errors = linkErrors();
        ASSERT_EQ(errors.size(), 2u) << joined(errors);
        EXPECT_EQ(errors[0], "OPEN PORT FAILED");
        EXPECT_NE(errors[1].find(row.reason), std::string::npos) << errors[1];
        EXPECT_EQ(sim::bracketed(answers()), "");
        EXPECT_TRUE(terminal->recorder().requests().empty());
    }
}

TEST_F(SerialLinkTest, ALineThatHangsUpEndsTheExchange) {
    using C = ProcessTransResultCode;
    struct Row {
        const char* label;
        sim::Script script;  // ends with the terminal hanging the line up
        const char* msg;
        std::vector<std::string> errors;
    };
    const std::vector<Row> rows = {
        {"instead of the ACK",
         {Step::close()},
         "SEND DATA RECV ACK ERROR",
         {"Uart ReadData Error", "Uart readData error,recv ack = 0", "UARTSend error = -1"}},
        // The NAK shows the library is waiting for the first packet when the line goes.
        {"while the first packet is awaited",
         {Step::ack(), Step::reply(sim::accepted(), sim::spoiledLrc()), Step::waitNak(),
          Step::close()},
         "RECV DATA ERROR",
         {"LRC Verify Error", "Uart ReadData Error", "Uart Recv data error ",
          "Uart Recv First Error"}},
        {"after the first of two packets",
         {Step::ack(), Step::reply(sim::accepted(), sim::moreToFollow()), Step::waitAck(),
          Step::close()},
         "RECV DATA ERROR",
         {"Uart ReadData Error"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshTerminal();
        terminal->addScript(row.script);
        Velquin v;
        const ProcessTransResult& result = batchClose(v, "60000");
        EXPECT_STREQ(codeName(result.Code), codeName(C::ERROR));
        EXPECT_EQ(result.Msg, row.msg);
        std::vector<std::string> errors = linkErrors();
        EXPECT_EQ(errors, row.errors) << "records:" << joined(errors);
        EXPECT_EQ(v.getBatchResponse(), nullptr);
    }
}

// The link driven directly, with request frames made here.
class SerialLinkFramesTest : public SerialLinkTest {
  protected:
    struct Run {
        ProcessTransResult result;
        std::string response;
        int32_t ackFlag = 0;
        int32_t ticksPastDeadline = 0;  // when the link returned
    };
    // deadlineMs < 0: the deadline is timeoutMs away, as the facade sets it.
    Run run(const std::vector<std::string>& frames, int32_t timeoutMs = 60000,
            int32_t deadlineMs = -1) {
        Run out;
        out.result.Code = ProcessTransResultCode::ERROR;
        out.result.Msg = "UNKNOWN ERROR";
        test::LinkHarness harness;
        LinkContext ctx = harness.context(frames, out.response, out.result,
                                          deadlineMs < 0 ? timeoutMs : deadlineMs);
        doUART(ctx, device(), "9600", timeoutMs);
        out.ackFlag = harness.ackFlag;
        out.ticksPastDeadline = harness.timer.ticks() - ctx.end;
        return out;
    }

    static std::string body(const char* command) {
        return std::string(command) + common::FS + std::string(common::SVERSION);
    }
};

TEST_F(SerialLinkFramesTest, PacketAndReplySizesAreBounded) {
    const std::string head = sim::replyBody("B01", "000000", "OK") + "\x1c";
    // A reply body of `size` bytes in packets of at most 5000 body bytes.
    auto pieces = [&head](size_t size) {
        std::string whole = head + std::string(size - head.size(), 'x');
        std::vector<std::string> out;
        for (size_t at = 0; at < whole.size(); at += 5000) out.push_back(whole.substr(at, 5000));
        return out;
    };
    // One packet of exactly 5120 bytes from STX to LRC.
    const std::string fullPacket = head + std::string(5115 - head.size(), 'y');
    struct Row {
        const char* label;
        std::vector<std::string> pieces;
        const char* msg;
        size_t responseSize;  // 0: none
        std::vector<std::string> errors;
    };
    const std::vector<Row> rows = {
        {"a packet of exactly 5120 bytes is taken", {fullPacket}, "SUCC", 5115, {}},
        {"a reply of exactly 102400 bytes is taken", pieces(102400), "SUCC", 102400, {}},
        {"a reply of 102401 bytes is refused",
         pieces(102401),
         "RECV DATA ERROR",
         0,
         {"Uart Recv data beyond Max size 102400 bytes"}},
        {"a reply of 150000 bytes is refused before its end",
         pieces(150000),
         "RECV DATA ERROR",
         0,
         {"Uart Recv data beyond Max size 102400 bytes"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshTerminal();
        terminal->addScript(packets(row.pieces));
        Run r = run({common::frame(body("B00"))});
        EXPECT_EQ(r.result.Msg, row.msg);
        EXPECT_EQ(r.response.size(), row.responseSize);
        if (row.responseSize > 0) {
            EXPECT_EQ(r.response.substr(0, head.size()), head);
        }
        EXPECT_EQ(linkErrors(), row.errors);
    }
}

TEST_F(SerialLinkFramesTest, NoWaitOfTheLinkOutlastsTheDeadline) {
    // The answer wait (3 s) and the gap after joined packets (3 s) are longer than what is
    // left of the deadline (1 s); each must end with the deadline, not with its own window.
    struct Row {
        const char* label;
        sim::Script script;
        const char* msg;
    };
    const std::vector<Row> rows = {
        {"no answer to the request frame", {Step::delay(5s)}, "SEND DATA TIMEOUT"},
        {"silence after two joined packets",
         {Step::ack(), Step::reply(sim::accepted(), sim::moreToFollow()), Step::waitAck(),
          Step::reply(sim::accepted(), sim::moreToFollow()), Step::waitAck(), Step::delay(5s)},
         "SESSION END"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        freshTerminal();
        terminal->addScript(row.script);
        Run r = run({common::frame(body("B00"))}, 60000, 1000);
        EXPECT_STREQ(codeName(r.result.Code), "TimeOut");
        EXPECT_EQ(r.result.Msg, row.msg);
        // Protocol ticks, not wall time: a window of its own would overrun by 20 or more.
        EXPECT_LE(r.ticksPastDeadline, 5);
    }
}

TEST_F(SerialLinkFramesTest, TheDeadlineEndsTheWaitForTheFirstPacket) {
    // The window for the first packet is the time-out (60 s); the deadline comes first.
    terminal->addScript({Step::ack()});
    Run r = run({common::frame(body("B00"))}, 60000, 2000);
    EXPECT_STREQ(codeName(r.result.Code), "TimeOut");
    EXPECT_EQ(r.result.Msg, "RECV DATA ERROR");
    EXPECT_EQ(r.response, "");
    EXPECT_EQ(linkErrors(),
              (std::vector<std::string>{"UART Recv Data TimeOut ", "Uart Recv First Error"}));
    EXPECT_EQ(sim::bracketed(answers()), "");
}

}  // namespace
}  // namespace velquin
