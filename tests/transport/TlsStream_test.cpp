#include "transport/TlsStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/ssl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "sim/Acceptor.h"
#include "sim/TlsChannel.h"
#include "support/RefuseResumption.h"
#include "support/TempDir.h"
#include "support/TestCerts.h"
#include "transport/TlsSessions.h"

extern char** environ;

namespace velquin {
namespace {

constexpr int64_t kBoundMs = 10000;  // bound of every wait below; never reached when all is well
constexpr auto kBound = std::chrono::milliseconds(kBoundMs);

using Action = std::function<void(sim::TlsChannel&)>;

// A TLS peer on 127.0.0.1 that presents `cert` (nullptr: none), and after a successful
// handshake runs `action` on the connection.
class PeerServer {
  public:
    PeerServer(const test::KeyAndCert* cert, Action action)
        : PeerServer(cert ? sim::TlsServerContext::withCertificate(cert->certPem, cert->keyPem)
                          : sim::TlsServerContext::anonymous(),
                     std::move(action)) {}
    // A peer with a context of the test's own (several peers may share one, and with it
    // the keys their session tickets are sealed with).
    PeerServer(sim::TlsServerContext context, Action action)
        : m_context(std::move(context)),
          m_action(std::move(action)),
          m_acceptor(
              {}, [this](int fd) { return std::make_unique<sim::TlsChannel>(fd, m_context); },
              [this](sim::Channel& channel) {
                  auto& tls = static_cast<sim::TlsChannel&>(channel);
                  std::string error;
                  if (tls.handshake(sim::SteadyClock::now() + kBound, error) && m_action) {
                      m_action(tls);
                  }
              }) {}

    // Closes every connection's socket for good.
    void stop() { m_acceptor.stop(); }
    const sim::TlsServerContext& context() const { return m_context; }

    platform::Endpoint address() const {
        return platform::Endpoint{platform::kLoopback, m_acceptor.port()};
    }

  private:
    sim::TlsServerContext m_context;
    Action m_action;
    sim::Acceptor m_acceptor;
};

// Answers one byte with "!", then holds the connection open until the client goes.
void answerOnce(sim::TlsChannel& channel) {
    char request[1];
    if (channel.read(request, 1, sim::SteadyClock::now() + kBound).status ==
        sim::Channel::Status::Data) {
        channel.write("!");
    }
    char buf[256];
    while (channel.read(buf, sizeof buf, sim::SteadyClock::now() + kBound).status ==
           sim::Channel::Status::Data) {
    }
}

// Holds the connection open, receiving, until the client goes.
void keepOpen(sim::TlsChannel& channel) {
    char buf[256];
    while (channel.read(buf, sizeof buf, sim::SteadyClock::now() + kBound).status ==
           sim::Channel::Status::Data) {
    }
}

class TlsStreamTest : public test::InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        test::writeFile("ca.pem", test::testCerts().caPem);
    }

    static TlsConnectResult connect(
        const platform::Endpoint& address, const TlsPeer& peer,
        std::function<bool()> expired = [] { return false; }) {
        ConnectResult c = connectTcp(address, [] { return false; });
        EXPECT_EQ(static_cast<int>(c.status), static_cast<int>(ConnectResult::Status::Connected));
        if (!c.stream) return {};
        return connectTls(std::move(c.stream), peer, expired);
    }

    static TlsPeer expect(const char* host, bool isName, const char* caFile = "ca.pem") {
        return TlsPeer{host, isName, caFile};
    }

    // Connects, sends one byte and reads the answer (which brings the TLS 1.3 session
    // tickets in), closes. "refused", "resumed" or "full handshake".
    static std::string exchange(const platform::Endpoint& address, const TlsPeer& peer) {
        TlsConnectResult r = connect(address, peer);
        if (!r.stream) return "refused: " + r.error;
        TlsStream& stream = *r.stream;
        char answer[1];
        if (stream.writeAll("?", kBoundMs).status != ByteStream::Status::Ok ||
            !stream.waitReadable(kBoundMs) || stream.read(answer, 1).count != 1) {
            return "no answer";
        }
        return stream.resumed() ? "resumed" : "full handshake";
    }
};

TEST_F(TlsStreamTest, TheHandshakeVerifiesTheChainAndTheExpectedPeer) {
    using S = TlsConnectResult::Status;
    const test::TestCerts& certs = test::testCerts();
    struct Row {
        const char* label;
        const test::KeyAndCert* cert;
        TlsPeer peer;
        S status;
        const char* reason;  // part of the error text
    } rows[] = {
        {"address in the certificate", &certs.forAddress, expect("127.0.0.1", false), S::Connected,
         ""},
        {"name in the certificate", &certs.forName, expect("localhost", true), S::Connected, ""},
        {"unknown CA", &certs.fromOtherCa, expect("127.0.0.1", false), S::HandshakeFailed,
         "unable to get local issuer certificate"},
        {"no CA file: the system store does not know the test CA", &certs.forAddress,
         expect("127.0.0.1", false, ""), S::HandshakeFailed,
         "unable to get local issuer certificate"},
        {"expired", &certs.expired, expect("127.0.0.1", false), S::HandshakeFailed,
         "certificate has expired"},
        {"an address the certificate does not name", &certs.wrongAddress,
         expect("127.0.0.1", false), S::HandshakeFailed, "IP address mismatch"},
        {"another name", &certs.wrongName, expect("localhost", true), S::HandshakeFailed,
         "hostname mismatch"},
        // The subject's common name is never taken for a name: a trusted CA must put the
        // name in a subject alternative name.
        {"the name only in the subject", &certs.subjectOnly, expect("localhost", true),
         S::HandshakeFailed, "hostname mismatch"},
        // An address is never matched as a name, nor a name as an address.
        {"a name expected, an address certified", &certs.forAddress, expect("localhost", true),
         S::HandshakeFailed, "hostname mismatch"},
        {"no certificate at all", nullptr, expect("127.0.0.1", false), S::HandshakeFailed,
         "handshake failure"},
        {"a CA file that does not load", &certs.forAddress,
         expect("127.0.0.1", false, "missing.pem"), S::ContextFailed, "missing.pem"},
        {"an expected address that is no address", &certs.forAddress, expect("127.0.0.256", false),
         S::HandleFailed, "127.0.0.256"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        PeerServer server(row.cert, keepOpen);
        TlsConnectResult r = connect(server.address(), row.peer);
        EXPECT_EQ(static_cast<int>(r.status), static_cast<int>(row.status));
        EXPECT_EQ(r.stream != nullptr, row.status == S::Connected);
        EXPECT_NE(r.error.find(row.reason), std::string::npos) << r.error;
        if (r.stream) {
            std::string version = r.stream->version();
            EXPECT_TRUE(version == "TLSv1.3" || version == "TLSv1.2") << version;
        }
    }
}

TEST_F(TlsStreamTest, AReplyInSeveralRecordsIsReadWholeAndSilenceIsNoEmptyRead) {
    const std::string reply(9000, 'r');
    PeerServer server(&test::testCerts().forAddress, [&reply](sim::TlsChannel& channel) {
        char request[1];
        if (channel.read(request, 1, sim::SteadyClock::now() + kBound).status !=
            sim::Channel::Status::Data) {
            return;
        }
        // Three writes, three records at least.
        channel.write(std::string_view(reply).substr(0, 4000));
        channel.write(std::string_view(reply).substr(4000, 4000));
        channel.write(std::string_view(reply).substr(8000));
        keepOpen(channel);
    });
    TlsConnectResult r = connect(server.address(), expect("127.0.0.1", false));
    ASSERT_TRUE(r.stream);
    TlsStream& stream = *r.stream;

    // Nothing is sent before the request: records without data (TLS 1.3 session tickets)
    // must not look like readable bytes.
    EXPECT_FALSE(stream.waitReadable(100));
    char buf[16384];
    EXPECT_EQ(static_cast<int>(stream.read(buf, sizeof buf).status),
              static_cast<int>(ByteStream::Status::Idle));

    ASSERT_EQ(static_cast<int>(stream.writeAll("?", kBoundMs).status),
              static_cast<int>(ByteStream::Status::Ok));
    std::string got;
    while (got.size() < reply.size() && stream.waitReadable(kBoundMs)) {
        ByteStream::Result part = stream.read(buf, sizeof buf);
        ASSERT_EQ(static_cast<int>(part.status), static_cast<int>(ByteStream::Status::Ok));
        got.append(buf, part.count);
    }
    EXPECT_EQ(got, reply);
    EXPECT_TRUE(stream.connected());
}

TEST_F(TlsStreamTest, APeerThatGoesAwayEndsTheStreamWithoutASignal) {
    struct Row {
        const char* label;
        bool notify;  // the peer closes the session properly first
    } rows[] = {{"close notification", true}, {"connection dropped", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        PeerServer server(&test::testCerts().forAddress, [&row](sim::TlsChannel& channel) {
            if (row.notify) {
                channel.close();
            } else {
                channel.drop();
            }
        });
        TlsConnectResult r = connect(server.address(), expect("127.0.0.1", false));
        ASSERT_TRUE(r.stream);
        TlsStream& stream = *r.stream;
        ASSERT_TRUE(stream.waitReadable(kBoundMs));
        char buf[64];
        EXPECT_EQ(static_cast<int>(stream.read(buf, sizeof buf).status),
                  static_cast<int>(ByteStream::Status::Closed));
        EXPECT_FALSE(stream.connected());
        // Writing into a connection the peer has gone from is an error to report; a
        // SIGPIPE would end this test program instead.
        server.stop();
        ByteStream::Result w;
        for (int i = 0; i < 50; ++i) {
            w = stream.writeAll(std::string(1000, 'w'), kBoundMs);
            if (w.status != ByteStream::Status::Ok) break;
        }
        EXPECT_NE(static_cast<int>(w.status), static_cast<int>(ByteStream::Status::Ok));
        stream.close();
        stream.close();  // idempotent
    }
}

TEST_F(TlsStreamTest, AHandshakeEndsWhenTheDeadlinePasses) {
    // A peer that takes the connection but never answers the client's hello.
    std::error_code err;
    platform::Socket listener = platform::listenOnLoopback(err, 1);
    ASSERT_TRUE(listener.valid()) << err.message();
    const platform::Endpoint addr{platform::kLoopback, platform::localPort(listener.get())};

    int asked = 0;
    TlsConnectResult r =
        connect(addr, expect("127.0.0.1", false), [&asked] { return ++asked > 3; });
    EXPECT_EQ(static_cast<int>(r.status), static_cast<int>(TlsConnectResult::Status::TimedOut));
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(r.stream);
}

// A running `openssl s_server`: a TLS peer that is not ours.
class OpensslServer {
  public:
    OpensslServer(const std::string& certFile, const std::string& keyFile) {
        // s_server cannot pick a free port itself: take one from the system and give it.
        int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(probe);
        m_address = platform::Endpoint{platform::kLoopback, ntohs(a.sin_port)};
        std::string accept = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<std::string> args = {"openssl", "s_server", "-accept", accept,     "-cert",
                                         certFile,  "-key",     keyFile,   "-naccept", "1"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "openssl", &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }

    ~OpensslServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_in >= 0) ::close(m_in);
        if (m_out >= 0) ::close(m_out);
    }

    bool started() const { return m_pid > 0; }
    const platform::Endpoint& address() const { return m_address; }

    // Waits, bounded, until its output holds `text`.
    bool waitForOutput(const std::string& text) {
        auto until = std::chrono::steady_clock::now() + kBound;
        while (m_output.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[512];
            ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n <= 0) return false;
            m_output.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    const std::string& output() const { return m_output; }

    // Sends text to the client (s_server forwards its input).
    void say(const std::string& text) {
        [[maybe_unused]] ssize_t n = ::write(m_in, text.data(), text.size());
    }

  private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    platform::Endpoint m_address;
    std::string m_output;
};

TEST_F(TlsStreamTest, AHandshakeWithAPeerThatIsNotOurs) {
    test::writeFile("server.pem", test::testCerts().forAddress.certPem);
    test::writeFile("server.key", test::testCerts().forAddress.keyPem);
    OpensslServer server("server.pem", "server.key");
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.waitForOutput("ACCEPT")) << server.output();

    TlsConnectResult r = connect(server.address(), expect("127.0.0.1", false));
    ASSERT_EQ(static_cast<int>(r.status), static_cast<int>(TlsConnectResult::Status::Connected))
        << r.error;
    TlsStream& stream = *r.stream;

    ASSERT_EQ(static_cast<int>(stream.writeAll("ping\n", kBoundMs).status),
              static_cast<int>(ByteStream::Status::Ok));
    EXPECT_TRUE(server.waitForOutput("ping")) << server.output();

    server.say("pong\n");
    std::string got;
    char buf[64];
    while (got.find('\n') == std::string::npos && stream.waitReadable(kBoundMs)) {
        ByteStream::Result part = stream.read(buf, sizeof buf);
        if (part.status != ByteStream::Status::Ok) break;
        got.append(buf, part.count);
    }
    EXPECT_EQ(got, "pong\n");
}

}  // namespace
}  // namespace velquin

namespace velquin {
namespace {

TEST_F(TlsStreamTest, ACaFileThatIsNoRegularFileIsRefusedAtOnceWhileOthersConnect) {
    ASSERT_EQ(::mkfifo("ca.fifo", 0600), 0);
    std::filesystem::create_directory("ca.dir");
    test::writeFile("empty.pem", "");
    PeerServer server(&test::testCerts().forAddress, keepOpen);
    struct Row {
        const char* caFile;
        const char* reason;
    } rows[] = {
        {"ca.fifo", "not a regular file"},
        {"ca.dir", "not a regular file"},
        {"empty.pem", "no certificate"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caFile);
        // A FIFO opened without O_NONBLOCK would block until a writer came: one thread
        // would wait for ever, and with it every thread that wants a TLS context.
        auto refused = std::async(std::launch::async, [&] {
            return connect(server.address(), expect("127.0.0.1", false, row.caFile));
        });
        TlsConnectResult other = connect(server.address(), expect("127.0.0.1", false));
        EXPECT_TRUE(other.stream) << other.error;
        if (refused.wait_for(kBound) != std::future_status::ready) {
            // Frees the blocked open, so the test fails instead of hanging.
            ::close(::open("ca.fifo", O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "the CA file blocked the handshake";
        }
        TlsConnectResult r = refused.get();
        EXPECT_EQ(static_cast<int>(r.status),
                  static_cast<int>(TlsConnectResult::Status::ContextFailed));
        EXPECT_NE(r.error.find(row.reason), std::string::npos) << r.error;
    }
}

// Session resumption: what is offered to whom.
class TlsResumptionTest : public TlsStreamTest {
  protected:
    static sim::TlsServerContext context(int maxVersion = 0) {
        const test::KeyAndCert& cert = test::testCerts().forAddress;
        sim::TlsServerContext ctx =
            sim::TlsServerContext::withCertificate(cert.certPem, cert.keyPem);
        if (maxVersion != 0) SSL_CTX_set_max_proto_version(ctx.get(), maxVersion);
        return ctx;
    }
};

TEST_F(TlsResumptionTest, TheNextConnectionToTheSameTerminalResumes) {
    struct Row {
        const char* label;
        int maxVersion;
    } rows[] = {{"TLS 1.3 tickets", 0}, {"TLS 1.2 session ids", TLS1_2_VERSION}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        PeerServer server(context(row.maxVersion), answerOnce);
        EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "full handshake");
        EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "resumed");
        EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "resumed");
    }
}

TEST_F(TlsResumptionTest, ASessionIsNeverOfferedToAnotherTerminal) {
    // Both terminals seal tickets with the same keys: had the client offered one's session
    // to the other, the other would resume it.
    sim::TlsServerContext shared = context();
    PeerServer first(shared, answerOnce), second(shared, answerOnce);
    test::writeFile("same-ca.pem", test::testCerts().caPem);
    EXPECT_EQ(exchange(first.address(), expect("127.0.0.1", false)), "full handshake");
    EXPECT_EQ(exchange(second.address(), expect("127.0.0.1", false)), "full handshake");
    // Trusted through another CA file: another terminal as far as sessions go.
    EXPECT_EQ(exchange(first.address(), expect("127.0.0.1", false, "same-ca.pem")),
              "full handshake");
    EXPECT_EQ(exchange(first.address(), expect("127.0.0.1", false)), "resumed");
    EXPECT_EQ(exchange(second.address(), expect("127.0.0.1", false)), "resumed");
}

TEST_F(TlsResumptionTest, AChangedCaFileForcesAFullHandshake) {
    PeerServer server(context(), answerOnce);
    EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "full handshake");
    // The same CA, written anew: the trust may have changed, so the chain is checked again.
    test::writeFile("ca.new", test::testCerts().caPem);
    std::filesystem::rename("ca.new", "ca.pem");
    EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "full handshake");
    // A CA file that no longer trusts the terminal refuses it, session or not.
    EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "resumed");
    test::writeFile("ca.new", test::testCerts().otherCaPem);
    std::filesystem::rename("ca.new", "ca.pem");
    std::string third = exchange(server.address(), expect("127.0.0.1", false));
    EXPECT_NE(third.find("unable to get local issuer certificate"), std::string::npos) << third;
}

TEST_F(TlsResumptionTest, ATerminalThatDoesNotResumeGetsAFullHandshake) {
    PeerServer server(context(), answerOnce);
    EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "full handshake");
    // Declined: the terminal's ticket keys changed (a restart, say).
    unsigned char keys[80];
    for (size_t i = 0; i < sizeof keys; ++i) keys[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_EQ(SSL_CTX_set_tlsext_ticket_keys(server.context().get(), keys, sizeof keys), 1);
    EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "full handshake");
    EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "resumed");

    // Broken off: the handshake fails and says a session was offered (the link then tries
    // once more); the next one, with nothing left to offer, is a full handshake.
    SSL_CTX_set_client_hello_cb(server.context().get(), test::refuseResumption, nullptr);
    TlsConnectResult r = connect(server.address(), expect("127.0.0.1", false));
    EXPECT_EQ(static_cast<int>(r.status),
              static_cast<int>(TlsConnectResult::Status::HandshakeFailed));
    EXPECT_TRUE(r.offeredSession);
    EXPECT_EQ(exchange(server.address(), expect("127.0.0.1", false)), "full handshake");
}

SessionPtr fakeSession(int version, long lifetimeSeconds, unsigned char id, long ageSeconds = 10) {
    SessionPtr s(SSL_SESSION_new());
    SSL_SESSION_set1_id(s.get(), &id, 1);
    SSL_SESSION_set_protocol_version(s.get(), version);
    SSL_SESSION_set_time(s.get(), static_cast<long>(std::time(nullptr)) - ageSeconds);
    SSL_SESSION_set_timeout(s.get(), lifetimeSeconds);
    return s;
}

unsigned char idOf(const SessionPtr& s) {
    unsigned int len = 0;
    const unsigned char* id = s ? SSL_SESSION_get_id(s.get(), &len) : nullptr;
    return len == 1 ? id[0] : 0;
}

TEST(TlsSessionCacheTest, BoundedPerTerminalAndInTerminals) {
    TlsSessionCache cache(2, 2);
    const SessionOwner a{"a", 1}, b{"b", 1}, c{"c", 1};
    for (unsigned char id = 1; id <= 3; ++id) cache.put(a, fakeSession(TLS1_3_VERSION, 300, id));
    EXPECT_EQ(cache.sessionCount("a"), 2u);  // the oldest went
    // TLS 1.3 tickets are handed out once each, newest first.
    EXPECT_EQ(idOf(cache.take(a)), 3);
    EXPECT_EQ(idOf(cache.take(a)), 2);
    EXPECT_EQ(idOf(cache.take(a)), 0);
    // A TLS 1.2 session serves again; an expired one is dropped.
    cache.put(b, fakeSession(TLS1_2_VERSION, 300, 4));
    EXPECT_EQ(idOf(cache.take(b)), 4);
    EXPECT_EQ(idOf(cache.take(b)), 4);
    cache.put(b, fakeSession(TLS1_2_VERSION, 5, 5));
    EXPECT_EQ(idOf(cache.take(b)), 4);
    EXPECT_EQ(cache.sessionCount("b"), 1u);
    // Past an hour the certificate is checked again, however long the terminal allows.
    cache.put(b, fakeSession(TLS1_2_VERSION, 7 * 86400, 7, 3601));
    EXPECT_EQ(idOf(cache.take(b)), 4);
    EXPECT_EQ(cache.sessionCount("b"), 1u);
    // A third terminal pushes out the one used longest ago ("a").
    cache.put(c, fakeSession(TLS1_2_VERSION, 300, 6));
    EXPECT_EQ(cache.terminalCount(), 2u);
    EXPECT_EQ(cache.sessionCount("a"), 0u);
    EXPECT_EQ(cache.sessionCount("b"), 1u);
}

TEST(TlsSessionCacheTest, ANewerContextVoidsEveryOlderSession) {
    TlsSessionCache cache(4, 4);
    cache.put({"a", 1}, fakeSession(TLS1_2_VERSION, 300, 1));
    EXPECT_EQ(idOf(cache.take({"a", 2})), 0);  // made under the old trust: never offered
    EXPECT_EQ(cache.sessionCount("a"), 0u);
    cache.put({"a", 1}, fakeSession(TLS1_2_VERSION, 300, 2));  // late, from the old context
    EXPECT_EQ(cache.sessionCount("a"), 0u);
    cache.put({"a", 2}, fakeSession(TLS1_2_VERSION, 300, 3));
    EXPECT_EQ(idOf(cache.take({"a", 2})), 3);
    cache.forget("a");
    EXPECT_EQ(idOf(cache.take({"a", 2})), 0);
}

}  // namespace
}  // namespace velquin
