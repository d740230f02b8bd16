// The records of the facade's links that need what only POSIX gives a test: a
// pseudo-terminal for the serial link, a bound port that refuses connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Net.h"
#include "support/Pty.h"
#include "support/RefusingPort.h"
#include "support/TempDir.h"
#include "support/VelquinCases.h"
#include "transport/Resolver.h"
#include "velquin/VelquinFacade.h"

namespace velquin {
namespace {

using test::batchClose;
using test::link;
using test::logHas;

class VelquinLinkRecords : public test::InTempDir {};

// The record names the device the serial link is opened with.
TEST_F(VelquinLinkRecords, TheSerialRecordNamesTheDevice) {
    test::Pty pty;  // nobody answers on the master side
    Velquin pos;
    CommSetting serial = link("UART", "300", "", "", " " + pty.slave() + " ");
    serial.setCancelGrace("0");  // nobody answers: no wait for the cancel's answer
    pos.setCommSetting(serial);
    pos.setBatchRequest(batchClose());
    pos.ProcessTrans();
    EXPECT_TRUE(logHas("CommType = UART,SerialPort =" + pty.slave()));
}

// Stands in for the system resolver: "localhost" is 127.0.0.1, every other name is unknown.
// It records what it was asked; no test contacts a name server.
class LoopbackResolver {
  public:
    LoopbackResolver() {
        setResolveFunction([this](const std::string& name) {
            std::lock_guard lock(m_mutex);
            m_asked.push_back(name);
            Resolution r;
            if (name == "localhost") {
                r.status = Resolution::Status::Ok;
                r.addr = platform::kLoopback;
            } else {
                r.error = "Name or service not known";
            }
            return r;
        });
    }
    ~LoopbackResolver() { setResolveFunction({}); }
    LoopbackResolver(const LoopbackResolver&) = delete;
    LoopbackResolver& operator=(const LoopbackResolver&) = delete;

    std::vector<std::string> asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_asked;
};

// The facade resolves host names for TCP only; a text of four dotted parts is a mistyped
// address, never a name, so it reaches no resolver. The links connect to a port of the
// test's own that refuses them.
TEST_F(VelquinLinkRecords, OnlyTcpResolvesHostNamesAndOnlyWithoutFourParts) {
    LoopbackResolver resolver;
    test::RefusingPort refusing;
    const std::string port = std::to_string(refusing.port());
    struct Case {
        std::string type, ip, record;
    };
    const std::vector<Case> cases = {
        {"TCP", "localhost", "CommType = TCP,IP =127.0.0.1,Port =" + port},
        {"TCP", "a..b.c", "CommType = TCP,IP =a..b.c,Port =" + port},
        {"SSL", "localhost", "CommType = SSL,IP =localhost,Port =" + port},
        {"HTTP", "localhost", "CommType = HTTP,IP =localhost,Port =" + port},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + " " + c.ip);
        Velquin pos;
        pos.setCommSetting(link(c.type, "1000", c.ip, port));
        pos.setBatchRequest(batchClose());
        pos.ProcessTrans();
        EXPECT_TRUE(logHas(c.record));
    }
    const std::vector<std::string> asked = resolver.asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "a..b.c"), 0);
    EXPECT_GE(std::count(asked.begin(), asked.end(), "localhost"), 1);
}

}  // namespace
}  // namespace velquin
