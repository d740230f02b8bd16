// What the four network links make of the IP setting before anything leaves the machine:
// a mistyped address is refused on every link and never reaches a resolver, a NUL byte
// inside is no shorter address, and resolving a host name ends at the deadline. The
// system resolver is replaced by a fake for all of it: no test contacts a name server.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/FakeResolver.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using test::FakeResolver;

class AddressTest : public test::InTempDir {
  protected:
    // A batch close over `type` to `ip`; nothing listens on the loopback port, so a link
    // that connected anyway would fail with CONNECT ERROR instead of what is expected.
    const ProcessTransResult& run(Velquin& pos, const char* type, const std::string& ip,
                                  const char* timeout = "5000") {
        CommSetting link;
        link.setCommType(type);
        link.setDestIP(ip);
        link.setDestPort("1");
        link.setTimeOut(timeout);
        pos.setCommSetting(link);
        BatchRequest close;
        close.TransType = 1;  // BATCHCLOSE
        pos.setBatchRequest(close);
        return pos.ProcessTrans();
    }
};

const char* const kNetworkLinks[] = {"TCP", "SSL", "HTTP", "HTTPS"};

TEST_F(AddressTest, AMistypedAddressIsRefusedOnEveryLinkBeforeAnyResolver) {
    FakeResolver resolver;
    const std::vector<std::string> mistyped = {
        "256.1.1.1", "1.2.3.4.5",
        // Three numeric parts: a resolver would read them as shorthand (this one for
        // 127.0.0.1). The fake resolver stands in, and it must never be asked.
        "127.0.1", std::string("127.0.0.1\0.5", 12),  // a NUL byte inside
    };
    for (const char* type : kNetworkLinks) {
        for (const std::string& ip : mistyped) {
            SCOPED_TRACE(std::string(type) + " " + ip);
            Velquin pos;
            const ProcessTransResult& result = run(pos, type, ip);
            EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
            EXPECT_EQ(result.Msg, "IP FORMAT ERROR");
            EXPECT_EQ(result.Outcome, ProcessTransOutcome::NotDelivered);
        }
    }
    EXPECT_TRUE(resolver.asked().empty()) << resolver.asked().front();
}

TEST_F(AddressTest, ANulByteInTheSettingsFileIsNoShorterAddress) {
    FakeResolver resolver;
    test::writeFile("commsetting.ini",
                    std::string("[COMMUNICATE]\r\nCommType=TCP\r\nIP=127.0.0.1\0.5\r\n"
                                "PORT=1\r\nTIMEOUT=5000\r\n",
                                68));
    Velquin pos;
    BatchRequest close;
    close.TransType = 1;
    pos.setBatchRequest(close);
    const ProcessTransResult& result = pos.ProcessTrans();
    EXPECT_EQ(result.Msg, "IP FORMAT ERROR");
    EXPECT_TRUE(resolver.asked().empty());
}

TEST_F(AddressTest, AHostNameGoesToTheResolverAndItsFailureIsReported) {
    FakeResolver resolver;
    for (const char* type : {"TCP", "SSL", "HTTPS"}) {
        SCOPED_TRACE(type);
        Velquin pos;
        const ProcessTransResult& result = run(pos, type, "a..b");
        EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
        EXPECT_NE(result.Detail.find("resolve a..b: Name or service not known"), std::string::npos)
            << result.Detail;
    }
    EXPECT_EQ(resolver.asked(), (std::vector<std::string>{"a..b", "a..b", "a..b"}));
    // The HTTP link takes addresses only, as the terminal's URL is written with one.
    Velquin pos;
    EXPECT_EQ(run(pos, "HTTP", "a..b").Msg, "IP FORMAT ERROR");
}

TEST_F(AddressTest, ResolvingEndsAtTheDeadline) {
    for (const char* type : {"TCP", "SSL", "HTTPS"}) {
        SCOPED_TRACE(type);
        FakeResolver resolver(/*hang=*/true);
        Velquin pos;
        const ProcessTransResult& result = run(pos, type, "a..b", "300");
        // The resolver still hangs: the deadline, not the resolver, ended the wait.
        EXPECT_TRUE(resolver.running());
        EXPECT_EQ(result.Code, ProcessTransResultCode::TimeOut);
        EXPECT_EQ(result.Outcome, ProcessTransOutcome::NotDelivered);
        EXPECT_NE(result.Detail.find("resolve a..b: no answer before the time-out"),
                  std::string::npos)
            << result.Detail;
    }
}

TEST_F(AddressTest, ACancelWhileTheNameResolvesEndsTheCallWithNothingSent) {
    for (const char* type : {"TCP", "SSL", "HTTPS"}) {
        SCOPED_TRACE(type);
        FakeResolver resolver(/*hang=*/true);
        Velquin pos;
        std::thread cashier([&] {
            if (resolver.waitRunning()) pos.CancelTrans();
        });
        // Ignoring the cancel, the call would wait for the resolver's bound.
        const ProcessTransResult& result = run(pos, type, "a..b", "600000");
        cashier.join();
        EXPECT_TRUE(resolver.running());  // the cancel, not the resolver, ended the wait
        EXPECT_EQ(result.Code, ProcessTransResultCode::ERROR);
        EXPECT_EQ(result.Msg, "TRANSACTION CANCELLED");
        EXPECT_EQ(result.Outcome, ProcessTransOutcome::NotDelivered);
        EXPECT_NE(result.Detail.find("nothing was sent"), std::string::npos) << result.Detail;
    }
}

}  // namespace
}  // namespace velquin
