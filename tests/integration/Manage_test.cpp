// Management operations end to end: the real library against the simulated terminal over
// loopback TCP, from the ManageRequest to the filled ManageResponse.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sim/Request.h"
#include "sim/Script.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "support/Frames.h"
#include "support/LocalTcp.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

using test::fields;
using test::US;

// The request frames the terminal received, as parsed requests.
std::vector<sim::Request> received(const sim::Terminal& terminal) {
    std::vector<sim::Request> out;
    // out.size() is read before push_back adds to it, so the frames are numbered 0, 1, 2 in the
    // order the terminal recorded them.
    for (const std::string& frame : terminal.recorder().requests())
        out.push_back(sim::makeRequest(frame, out.size(), 0));
    return out;
}

// Gives each test a temporary working directory, so the relative paths used below stay inside it.
// The terminal is declared before the server that talks for it, so it is built first and destroyed
// last.
class ManageEndToEnd : public test::InTempDir {
  protected:
    sim::Terminal terminal;
    sim::TcpServer server{terminal};
    Velquin pos;

    // Takes the port from the running server, so the link is set here and not in the fixture's
    // construction. A test must add its scripts to the terminal before calling this, because
    // ProcessTrans carries out the whole exchange before it returns. The filled response is then
    // read from pos.
    const ProcessTransResult& run(const ManageRequest& request) {
        pos.setCommSetting(test::localTcp(server.port()));
        pos.setManageRequest(request);
        return pos.ProcessTrans();
    }
};

TEST_F(ManageEndToEnd, GetVarShowsSeparatorsInValues) {
    // The fields after "OK" are positional: the first value with a US byte inside it, then "v1",
    // three empty ones, and the extra data as KEY=value. The US byte stands within a field, so it
    // must not be taken for the end of the value.
    terminal.addScript(sim::standardExchange(sim::fixedBody(fields(
        {"A03", "1.40", "000000", "OK", "9600" + US + "8N1", "v1", "", "", "", "TABLE=2"}))));
    ManageRequest request;
    request.TransType = 2;  // GETVAR
    request.EDCType = 1;
    request.VarName = "baud";
    request.VarName1 = "other";

    const ProcessTransResult& result = run(request);
    EXPECT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;
    EXPECT_EQ(result.Msg, "SUCC");

    std::vector<sim::Request> requests = received(terminal);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].lrcOk);
    // EDCType 1 goes out as the two digits "01". The last three fields are sent empty although the
    // request names no further variables, because the places in the body are fixed.
    EXPECT_EQ(requests[0].body, fields({"A02", "1.40", "01", "baud", "other", "", "", ""}));

    const ManageResponse* response = pos.getManageResponse();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->ResultCode, "000000");
    // The separator byte is turned into the visible text [US], so 9600, US, 8N1 arrives as one
    // printable string. TABLE=2 is likewise rewritten as a TableNum element.
    EXPECT_EQ(response->VarValue, "9600[US]8N1");
    EXPECT_EQ(response->VarValue1, "v1");
    EXPECT_EQ(response->ExtData, "<TableNum>2</TableNum>");
}

// One row of the upload test. In these rows framesSent equals the number of reply codes, and
// resultCode is the last of them, since the upload ends with the first refusal or the last piece.
struct UploadCase {
    const char* label;
    std::vector<std::string> replyCodes;  // the terminal's answer to each frame, in order
    size_t framesSent;
    std::string resultCode;  // of the reply that is unpacked
};

TEST_F(ManageEndToEnd, UpdateImageSendsThePiecesInOrderUntilAPieceIsRefused) {
    // The pieces start at 0, 3000 and 6000, so the third has just 1000 bytes of the file left. A
    // size above 6000 and up to 9000 is needed to keep three pieces.
    const size_t fileSize = 7000;  // three pieces of 3000 bytes over TCP
    std::string content(fileSize, '\0');
    for (size_t i = 0; i < fileSize; ++i) content[i] = static_cast<char>('a' + i % 26);
    test::writeFile("logo.bmp", content);

    const std::vector<UploadCase> cases = {
        {"every piece accepted", {"000000", "000000", "000000"}, 3, "000000"},
        {"second piece refused: the third is never sent", {"000000", "100001"}, 2, "100001"},
        {"first piece refused", {"100002"}, 1, "100002"},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A terminal of its own per row, so its counts are the row's alone.
        sim::Terminal device;
        sim::TcpServer deviceServer(device);
        // Queues one exchange per expected frame, used up in order. In the second row the first
        // frame gets 000000 and the next one 100001.
        for (const std::string& code : c.replyCodes)
            device.addScript(sim::standardExchange(
                sim::fixedBody(fields({"A19", "1.40", code, code == "000000" ? "OK" : "FAIL"}))));

        CommSetting link = test::localTcp(deviceServer.port());
        ManageRequest request;
        request.TransType = 9;  // UPDATEIMAGE
        request.ImagePath = "logo.bmp";
        request.ImageName = "logo";
        Velquin client;
        client.setCommSetting(link);
        client.setManageRequest(request);
        // Code stays OK in the refused rows too: it says that the exchange worked, while the
        // terminal's refusal shows in the response's ResultCode.
        const ProcessTransResult& result = client.ProcessTrans();
        EXPECT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;

        // ProcessTrans has returned: every frame the library was going to send is recorded.
        std::vector<sim::Request> requests = received(device);
        // This has to stop the test on a mismatch, because the loop below indexes offsets and
        // flags, which have three entries.
        ASSERT_EQ(requests.size(), c.framesSent);
        const std::vector<std::string> offsets = {"0", "3000", "6000"};
        // "1" means that more of the file follows, "0" marks the last piece. When the second piece
        // is refused, both recorded frames carry "1" and no frame with "0" is sent.
        const std::vector<std::string> flags = {"1", "1", "0"};
        for (size_t i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(requests[i].lrcOk);
            ASSERT_EQ(requests[i].fields.size(), 5u);
            EXPECT_EQ(requests[i].command(), "A18");
            EXPECT_EQ(requests[i].field(2), offsets[i]);
            // 3000 bytes become 4000 characters, four for every three bytes. The last piece is
            // expected at the same length although less of the file remains.
            EXPECT_EQ(requests[i].field(3).size(), 4000u);
            EXPECT_EQ(requests[i].field(4), flags[i]);
        }
        EXPECT_EQ(device.recorder().connectionCount(), c.framesSent);  // one per frame

        const ManageResponse* response = client.getManageResponse();
        ASSERT_NE(response, nullptr);
        // The response comes from the last reply received: after 000000 and then 100001, the
        // caller sees 100001.
        EXPECT_EQ(response->ResultCode, c.resultCode);
    }
}

// The image is read before the link is opened, so an unreadable file ends in READERROR with no
// connection made and no response object to fetch.
TEST_F(ManageEndToEnd, UpdateImageWithoutAFileSendsNothing) {
    ManageRequest request;
    request.TransType = 9;
    request.ImagePath = "missing.bmp";
    const ProcessTransResult& result = run(request);
    EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
    EXPECT_EQ(result.Msg, "READERROR");
    EXPECT_EQ(terminal.recorder().connectionCount(), 0u);
    EXPECT_EQ(pos.getManageResponse(), nullptr);
}

TEST_F(ManageEndToEnd, GetSignatureStoresTheFile) {
    const std::string signature = "10,10^12,10^0,65535^";
    // A folder named by the caller has to exist beforehand, as the next test shows. The default
    // img/receipt is not created here, so the library has to make it.
    fs::create_directory("sigs");
    struct Case {
        const char* label;
        std::string sigSavePath;
        std::string folder;  // where the file lands
        std::regex name;     // SigFileName
    };
    // With the default folder SigFileName includes the path, with a given folder it is the bare
    // name. That is why the second row needs the prefix "sigs/" to read the file back. The name is
    // 14 digits, with an optional underscore and number.
    const std::vector<Case> cases = {
        {"default folder", "", "", std::regex("img/receipt/[0-9]{14}(_[0-9]+)?")},
        {"given folder", "sigs", "sigs/", std::regex("[0-9]{14}(_[0-9]+)?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        terminal.addScript(sim::standardExchange(
            sim::fixedBody(fields({"A09", "1.40", "000000", "OK", "20", "20", signature}))));
        ManageRequest request;
        request.TransType = 5;  // GETSIGNATURE
        request.SigSavePath = c.sigSavePath;
        const ProcessTransResult& result = run(request);
        EXPECT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;

        const ManageResponse* response = pos.getManageResponse();
        ASSERT_NE(response, nullptr);
        ASSERT_TRUE(response->SigFileName.has_value());
        EXPECT_TRUE(std::regex_match(*response->SigFileName, c.name)) << *response->SigFileName;
        EXPECT_EQ(test::readFile(c.folder + *response->SigFileName), signature);
    }
    // Both rows share one terminal, so their requests add up to two. The request sets neither of
    // the last two fields, so "0" and "90000" are what the library fills in.
    std::vector<sim::Request> requests = received(terminal);
    ASSERT_EQ(requests.size(), 2u);
    for (const sim::Request& r : requests) EXPECT_EQ(r.body, fields({"A08", "1.40", "0", "90000"}));
}

// The save path is checked while the request is packed. Failing there matters because the customer
// would otherwise sign and the signature could not be stored.
TEST_F(ManageEndToEnd, GetSignatureIntoAMissingFolderIsRefusedBeforeSending) {
    ManageRequest request;
    request.TransType = 5;
    request.SigSavePath = "no/such/folder";
    const ProcessTransResult& result = run(request);
    EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
    EXPECT_EQ(result.Msg, "PACK ERROR-995");
    EXPECT_EQ(terminal.recorder().connectionCount(), 0u);
}

}  // namespace
}  // namespace velquin
