// The serial link driven over a fake serial device instead of a pseudo-terminal: what it
// writes and what it leaves in the result for the handshakes that matter.
#include "transport/SerialLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "support/FakeSerialDevice.h"
#include "support/LinkHarness.h"
#include "support/LinkLog.h"
#include "support/SaleFrames.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::FakeSerialDevice;
using test::FakeStream;
using test::kAck;
using test::kNak;

using test::kEot;

const std::string& kRequest = test::kSaleRequest;
const std::string& kBody = test::kSaleBody;
const std::string& kReply = test::kSaleReply;
const std::string& kStatus = test::kStatusReport;

class SerialDeviceTest : public test::InTempDir {
  protected:
    // Set once before the suite's first test. At 20 times speed, the 10000 ms deadline given to
    // each row lasts about half a second of real time.
    static void SetUpTestSuite() { Clock::setSpeedUp(20); }
};

TEST_F(SerialDeviceTest, TheSerialLinkRunsOnAnySerialDevice) {
    // One conversation: what the device plays to the link, in order, and everything that must be
    // left behind once the run is over.
    struct Row {
        const char* label;
        std::vector<FakeStream::Piece> pieces;
        const char* msg;
        std::string written;   // everything the link wrote
        std::string response;  // the reply body left for the unpacker
        // -1 means no report was taken; only the row that plays a status report ends with another
        // value, 7.
        int32_t reported;      // GetReportedStatus afterwards
    };
    // The written column is the whole output in order. In the NAK row the request goes out, is
    // refused, goes out again and is accepted, and then the reply gets its ACK: request, request,
    // ACK.
    const std::vector<Row> rows = {
        {"a reply, acknowledged, and EOT",
         {FakeStream::bytes(kAck), FakeStream::bytes(kReply), FakeStream::bytes(kEot)},
         "SUCC",
         kRequest + kAck,
         kBody,
         -1},
        {"NAK: the frame goes out again",
         {FakeStream::bytes(kNak), FakeStream::bytes(kAck), FakeStream::bytes(kReply),
          FakeStream::bytes(kEot)},
         "SUCC",
         kRequest + kRequest + kAck,
         kBody,
         -1},
        {"a status report is taken and never answered",
         {FakeStream::bytes(kAck), FakeStream::bytes(kStatus), FakeStream::bytes(kReply),
          FakeStream::bytes(kEot)},
         "SUCC",
         kRequest + kAck,
         kBody,
         7},
        {"EOT first",
         {FakeStream::bytes(kAck), FakeStream::bytes(kEot)},
         "SESSION END",
         kRequest,
         "",
         -1},
        {"the line fails after the ACK",
         {FakeStream::bytes(kAck), FakeStream::readFails()},
         "RECV DATA ERROR",
         kRequest,
         "",
         -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A fresh harness for each row, because the row after the status report expects -1 again
        // and would otherwise find the 7 left by it.
        test::LinkHarness harness;
        const std::vector<std::string> frames = {kRequest};
        std::string response;
        ProcessTransResult result;
        // The context works on these locals, so they are declared first and outlive the link.
        LinkContext ctx = harness.context(frames, response, result, 10000);
        FakeSerialDevice device(row.pieces);
        SerialLink(ctx, device).run("/dev/fake", "9600", 60000);
        EXPECT_EQ(result.Msg, row.msg);
        // An exact comparison, so an extra ACK after a status report or a missing resend fails
        // here.
        EXPECT_EQ(device.written(), row.written);
        EXPECT_EQ(response, row.response);
        EXPECT_EQ(harness.reportStatusFlag.load(), row.reported);
        EXPECT_EQ(device.portName(), "/dev/fake");
        EXPECT_FALSE(device.connected());  // the link closed the port
    }
}

}  // namespace
}  // namespace velquin
