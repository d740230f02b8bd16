// Errors the caller's input causes: Msg stays the text callers compare, and Detail names the
// field, what is wrong with it and the form it takes, for every input error of the facade,
// the links' address checks and the packers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/VelquinCases.h"
#include "velquin/VelquinFacade.h"

namespace velquin {
namespace {

using test::link;

// A local TCP setting: every request error below is refused before anything connects.
const CommSetting kTcp = link("TCP", "1000", "127.0.0.1", "1");

// A null name leaves the field at -1, which the cases below expect to be reported as "is not set".
// The parser is called only for a name that is given, so null never reaches it.
PaymentRequest payment(const char* trans, const char* tender) {
    PaymentRequest request;
    request.TransType = trans ? PaymentRequest::ParseTransType(trans) : -1;
    request.TenderType = tender ? PaymentRequest::ParseTenderType(tender) : -1;
    return request;
}

// Takes the raw number so that a case can leave the table: -1 is expected to count as not set
// (PACK ERROR-1002), and 33, one past the last operation, as unknown (PACK ERROR-1000).
ManageRequest manage(int32_t transType) {
    ManageRequest request;
    request.TransType = transType;
    return request;
}

// With 0 the expected Msg is the one for an unset type, PACK ERROR-1002, yet Detail still prints
// the number instead of "is not set".
BatchRequest batch(int32_t transType) {
    BatchRequest request;
    request.TransType = transType;
    return request;
}

// The case below passes 7, one past the last report type 6, and expects PACK ERROR-1000.
ReportRequest report(int32_t transType) {
    ReportRequest request;
    request.TransType = transType;
    return request;
}

// The form texts are the tail of the expected Detail, after the field and its value. They are
// compared character for character, so a changed word in the message has to be changed here as
// well. Being inside the range is not enough: 0 (ALL) is refused with the same form as 42.
const std::string kTenderForm =
    "expected 0 (ALL) to 9 (EBT), as PaymentRequest::ParseTenderType gives them for the "
    "names, other than ALL (no payment command)";
// Number 7 (CAPTURE) lies between 0 and 45 but is one of the exceptions, so it is refused like a
// number outside the range.
const std::string kTransForm =
    "expected 0 (UNKNOWN) to 45 (REENTER), as PaymentRequest::ParseTransType gives them for "
    "the names, other than CAPTURE, REPEATSALE, CAPTUREALL, STATUS_CHECK, SETUP and INIT (no "
    "transaction code)";
const std::string kManageForm =
    "expected 1 (INIT) to 32 (TOKENADMINISTRATIVE), as ManageRequest::ParseTransType gives "
    "them for the names";
// Shared by the payment and the manage cases, which must describe a bad SigSavePath in the same
// words.
const std::string kFolderForm =
    "expected an existing folder this process may write to, or empty for img/receipt";
const std::string kImageForm = "expected a regular file of 1 byte to 16 MiB, the image to upload";
const std::string kTimeOutForm =
    "expected a whole number of milliseconds above 0, or -1 for no "
    "limit";
const std::string kCommForm = "expected UART, TCP, SSL, HTTP or HTTPS (upper case)";
// Used for TCP, where a host name is accepted too; the HTTP form below allows only the four
// numbers. The same field therefore needs two texts, chosen by link type.
const std::string kIpForm =
    "expected the terminal's IPv4 address (four numbers 0 to 255 separated by dots) or host "
    "name";
const std::string kHttpIpForm =
    "expected the terminal's IPv4 address, four numbers 0 to 255 separated by dots (HTTP takes "
    "no host name)";
const std::string kPortForm = "expected a port number 1 to 65535";

// One row of the table: setUp prepares a new Velquin, and msg and detail are the exact texts
// ProcessTrans must then give.
struct InputCase {
    const char* label;
    std::function<void(Velquin&)> setUp;
    std::string msg;
    std::string detail;
};

// A batch close over setting: the request packs, the setting is at fault.
std::function<void(Velquin&)> closing(CommSetting setting) {
    // The setting is captured by value because the function runs later, in the loop, when the
    // parameter no longer exists.
    return [setting](Velquin& pos) {
        pos.setCommSetting(setting);
        pos.setBatchRequest(batch(1));
    };
}

// Builds the same kind of set-up for any request type. Request is deduced from both the setter and
// the request, so a pair that does not match fails to compile.
template <class Request>
std::function<void(Velquin&)> sending(void (Velquin::*set)(const Request&), Request request) {
    return [set, request](Velquin& pos) {
        // The link is complete here, so the request is the only thing left to be at fault, the
        // reverse of closing.
        pos.setCommSetting(kTcp);
        (pos.*set)(request);
    };
}

// The cases use relative names, so nofolder and missing.bmp must be absent from the working
// directory while empty.bmp must be there.
class InputErrors : public test::InTempDir {};

TEST_F(InputErrors, DetailNamesTheFieldAndTheFormItTakes) {
    // A file of zero bytes tells "empty" apart from "missing": it exists, yet falls below the 1
    // byte minimum.
    test::writeFile("empty.bmp", "");
    // Both types are valid, so the folder alone causes the error.
    PaymentRequest badFolder = payment("SALE", "CREDIT");
    badFolder.SigSavePath = "nofolder";
    // ImagePath is left untouched, which must be reported as an empty path and not as a file that
    // cannot be read.
    ManageRequest noImage = manage(9);  // UPDATEIMAGE
    ManageRequest missingImage = manage(9);
    missingImage.ImagePath = "missing.bmp";
    ManageRequest emptyImage = manage(9);
    emptyImage.ImagePath = "empty.bmp";
    ManageRequest signatureFolder = manage(5);  // GETSIGNATURE
    signatureFolder.SigSavePath = "nofolder";
    // Short names for the two setters used most. Taking the address with auto works only while
    // each setter has a single overload.
    const auto pay = &Velquin::setPaymentRequest;
    const auto man = &Velquin::setManageRequest;
    // The table also fixes how several faults are reported. With neither type set, Detail lists
    // TransType and then TenderType, joined by a semicolon. Link settings stop at the first fault:
    // the row with an empty time-out has no address either but names only TimeOut, and the row
    // without an address has no port but names only DestIP. Reordering those checks would change
    // what callers see.
    const std::vector<InputCase> cases = {
        {"no request", [](Velquin& pos) { pos.setCommSetting(kTcp); }, "REQUESTNOTSET ERROR",
         "no request is set: expected one given with setPaymentRequest, setManageRequest, "
         "setBatchRequest or setReportRequest before ProcessTrans"},
        {"a void without a tender", sending(pay, payment("VOID", nullptr)), "PACK ERROR-1002",
         "TenderType is not set: " + kTenderForm},
        {"a tender without a transaction type", sending(pay, payment(nullptr, "CREDIT")),
         "PACK ERROR-1002", "TransType is not set: " + kTransForm},
        {"neither", sending(pay, payment(nullptr, nullptr)), "PACK ERROR-1002",
         "TransType is not set: " + kTransForm + "; TenderType is not set: " + kTenderForm},
        {"a tender without a command", sending(pay, payment("SALE", "ALL")), "PACK ERROR-1001",
         "TenderType is 0 (ALL): " + kTenderForm},
        {"a tender beyond the table",
         sending(pay,
                 [] {
                     // The tender starts unset because no name stands for 42; the number is then
                     // written directly, past the parser.
                     PaymentRequest r = payment("SALE", nullptr);
                     r.TenderType = 42;
                     return r;
                 }()),
         "PACK ERROR-1001", "TenderType is 42: " + kTenderForm},
        {"a transaction type without a code", sending(pay, payment("CAPTURE", "CREDIT")),
         "PACK ERROR-1000", "TransType is 7 (CAPTURE): " + kTransForm},
        {"an unusable signature folder", sending(pay, badFolder), "PACK ERROR-995",
         "SigSavePath is \"nofolder\", which does not exist: " + kFolderForm},
        {"no operation", sending(man, manage(-1)), "PACK ERROR-1002",
         "TransType is not set: " + kManageForm},
        {"an operation beyond the table", sending(man, manage(33)), "PACK ERROR-1000",
         "TransType is 33: " + kManageForm},
        {"an upload without a file", sending(man, noImage), "READERROR",
         "ImagePath is empty: " + kImageForm},
        {"an upload of a missing file", sending(man, missingImage), "READERROR",
         "ImagePath is \"missing.bmp\", which cannot be read (No such file or directory): " +
             kImageForm},
        {"an upload of an empty file", sending(man, emptyImage), "READERROR",
         "ImagePath is \"empty.bmp\", an empty file: " + kImageForm},
        {"a signature fetch into no folder", sending(man, signatureFolder), "PACK ERROR-995",
         "SigSavePath is \"nofolder\", which does not exist: " + kFolderForm},
        {"a batch operation of 0", sending(&Velquin::setBatchRequest, batch(0)), "PACK ERROR-1002",
         "TransType is 0: expected 1 (BATCHCLOSE) to 7 (DELETETRANSACTION), as "
         "BatchRequest::ParseTransType gives them for the names"},
        {"a report beyond the table", sending(&Velquin::setReportRequest, report(7)),
         "PACK ERROR-1000",
         "TransType is 7: expected 1 (LOCALTOTALREPORT) to 6 (SAFSUMMARYREPORT), as "
         "ReportRequest::ParseTransType gives them for the names"},
        {"no time-out", closing(link("TCP", "")), "TIMEOUT SET ERROR",
         "TimeOut is empty: " + kTimeOutForm},
        {"a time-out of text", closing(link("TCP", "abc")), "TIMEOUT SET ERROR",
         "TimeOut is \"abc\": " + kTimeOutForm},
        {"no link type", closing(link("", "1000")), "COMM TYPE NOT SET",
         "CommType is empty: " + kCommForm},
        {"a link type of blanks", closing(link("  ", "1000")), "COMM TYPE NOT SET",
         "CommType is \"  \": " + kCommForm},
        {"a lower-case link type", closing(link("tcp", "1000")), "Communicate type not set",
         "CommType is \"tcp\": " + kCommForm},
        {"a serial port of another case", closing(link("UART", "1000", "", "", "Com3")),
         "SERIALPORT SET ERROR",
         "SerialPort is \"Com3\": expected COM followed by a number (COM1 is /dev/ttyS0) or an "
         "absolute device path such as /dev/ttyUSB0"},
        {"no address", closing(link("TCP", "1000")), "IP NOT SET", "DestIP is empty: " + kIpForm},
        {"no address over HTTP", closing(link("HTTP", "1000")), "IP NOT SET",
         "DestIP is empty: " + kHttpIpForm},
        {"no port", closing(link("TCP", "1000", "127.0.0.1")), "PORT NOT SET",
         "DestPort is empty: " + kPortForm},
        {"a port of text", closing(link("TCP", "1000", "127.0.0.1", "80x")), "PORT SET ERROR",
         "DestPort is \"80x\": " + kPortForm},
        {"an address of blanks", closing(link("TCP", "1000", "   ", "1")), "IP FORMAT ERROR",
         "DestIP is \"   \": " + kIpForm},
        {"no address at all", closing(link("TCP", "1000", "256.1.1.1", "1")), "IP FORMAT ERROR",
         "DestIP is \"256.1.1.1\": " + kIpForm},
        {"a host name over HTTP", closing(link("HTTP", "1000", "a..b", "1")), "IP FORMAT ERROR",
         "DestIP is \"a..b\": " + kHttpIpForm},
        {"a port beyond 65535", closing(link("TCP", "1000", "127.0.0.1", "70000")),
         "PORT FORAMT ERROR", "DestPort is 70000: " + kPortForm},
        {"a port beyond 65535 over TLS", closing(link("SSL", "1000", "127.0.0.1", "70000")),
         "PORT FORAMT ERROR", "DestPort is 70000: " + kPortForm},
        {"a port beyond 65535 over HTTP", closing(link("HTTP", "1000", "127.0.0.1", "70000")),
         "PORT FORMAT ERROR", "DestPort is 70000: " + kPortForm},
    };
    // Failed expectations do not end the loop, so one run shows all the rows that differ, each
    // with its label from the trace.
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new object for each row keeps settings and requests from carrying over; the "no
        // request" row would otherwise find the request of an earlier one.
        Velquin pos;
        c.setUp(pos);
        // The result is held by reference, so it is read while pos is still alive.
        const ProcessTransResult& result = pos.ProcessTrans();
        EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
        EXPECT_EQ(result.Msg, c.msg);
        // Several rows share one Msg, such as READERROR for an empty path, a missing file and an
        // empty file, so Detail is what tells them apart.
        EXPECT_EQ(result.Detail, c.detail);
        // Input errors must also report that nothing was delivered, so a caller can tell them from
        // a failure after sending.
        EXPECT_EQ(result.Outcome, ProcessTransOutcome::NotDelivered);
    }
}

}  // namespace
}  // namespace velquin
