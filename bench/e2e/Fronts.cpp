#include "e2e/Fronts.h"

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/PtyPacing.h"
#include "e2e/Stats.h"
#include "sim/HttpServer.h"
#include "sim/HttpSteps.h"
#include "sim/Recorder.h"
#include "sim/SerialFront.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "sim/TlsChannel.h"
#include "sim/TlsServer.h"

namespace velquin::bench {
namespace {

// Turns of the last transaction the recorder saw, from the last request frame of the last
// connection on (a serial line carries every transaction as one connection): received bytes
// open a turn, written bytes answer it.
Shape shapeOfLastExchange(const sim::Recorder& recorder) {
    Shape shape;
    const std::size_t count = recorder.connectionCount();
    if (count == 0) return shape;
    const std::vector<sim::Event> events = recorder.events(count - 1);
    std::size_t from = 0;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].isRequest()) from = i;
    for (std::size_t i = from; i < events.size(); ++i) {
        const sim::Event& e = events[i];
        if (e.received()) {
            if (shape.empty() || shape.back().serverBytes > 0) shape.emplace_back();
            shape.back().clientBytes += e.bytes.size();
        } else if (e.kind == sim::Event::Kind::Written) {
            if (shape.empty()) shape.emplace_back();
            shape.back().serverBytes += e.bytes.size();
        }
    }
    return shape;
}

CommSetting networkSetting(const char* type, uint16_t port, const std::string& caFile = "") {
    CommSetting s;
    s.setCommType(type);
    s.setDestIP("127.0.0.1");
    s.setDestPort(std::to_string(port));
    s.setTimeOut(kTimeOutMs);
    if (!caFile.empty()) s.setCAFile(caFile);
    return s;
}

class TcpFront : public Front {
  public:
    TcpFront() : m_server(m_terminal) {}
    CommSetting setting() const override { return networkSetting("TCP", m_server.port()); }
    Shape lastShape() const override { return shapeOfLastExchange(m_terminal.recorder()); }
    std::vector<double> floorUs(const Shape& shape, int rounds) const override {
        return tcpFloorUs(shape, rounds);
    }
    std::string floorName() const override { return "loopback TCP"; }

  private:
    sim::Terminal m_terminal;
    sim::TcpServer m_server;
};

class TlsFront : public Front {
  public:
    TlsFront(const TlsIdentity& id, std::string caFile)
        : m_identity(id),
          m_caFile(std::move(caFile)),
          m_server(m_terminal, sim::TlsServerContext::withCertificate(id.certPem, id.keyPem)) {}
    CommSetting setting() const override {
        return networkSetting("SSL", m_server.port(), m_caFile);
    }
    Shape lastShape() const override { return shapeOfLastExchange(m_terminal.recorder()); }
    std::vector<double> floorUs(const Shape& shape, int rounds) const override {
        return tlsFloorUs(shape, rounds, m_identity);
    }
    std::string floorName() const override { return "loopback TLS"; }

  private:
    TlsIdentity m_identity;
    std::string m_caFile;
    sim::Terminal m_terminal;
    sim::TlsServer m_server;
};

// HTTP and HTTPS: one request text and one response per sale. The recorder holds the
// decoded request frame, so the request's size comes from the raw bytes the server kept.
class HttpFront : public Front {
  public:
    HttpFront() : m_server(terminal()) {}
    HttpFront(const TlsIdentity& id, std::string caFile)
        : m_identity(id),
          m_caFile(std::move(caFile)),
          m_server(terminal(), {}, sim::TlsServerContext::withCertificate(id.certPem, id.keyPem)) {}
    CommSetting setting() const override {
        return networkSetting(tls() ? "HTTPS" : "HTTP", m_server.port(), m_caFile);
    }
    Shape lastShape() const override {
        Shape shape = shapeOfLastExchange(m_terminal.recorder());
        const std::size_t accepted = m_server.acceptedCount();
        if (shape.empty() || accepted == 0) return shape;
        shape.front().clientBytes = m_server.rawReceived(accepted - 1).size();
        return shape;
    }
    std::vector<double> floorUs(const Shape& shape, int rounds) const override {
        return tls() ? tlsFloorUs(shape, rounds, m_identity) : tcpFloorUs(shape, rounds);
    }
    std::string floorName() const override { return tls() ? "loopback TLS" : "loopback TCP"; }

  private:
    bool tls() const { return !m_identity.certPem.empty(); }
    // The responder must be in place before the server accepts anything.
    sim::Terminal& terminal() {
        m_terminal.setResponder(sim::httpResponder);
        return m_terminal;
    }

    TlsIdentity m_identity;
    std::string m_caFile;
    sim::Terminal m_terminal;
    sim::HttpServer m_server;
};

// The serial line: a pseudo-terminal whose master side the terminal paces to the line speed.
// A pseudo-terminal does not pace the library's own writes, so the floor is the time of the
// terminal's bytes; note() gives the time of both directions, as a real line would take.
class SerialFront : public Front {
  public:
    explicit SerialFront(unsigned baud) : m_baud(baud), m_front(m_terminal, {baud}) {}
    CommSetting setting() const override {
        CommSetting s;
        s.setCommType("UART");
        s.setSerialPort(m_front.devicePath());
        s.setBaudRate(std::to_string(m_baud));
        s.setTimeOut(kTimeOutMs);
        return s;
    }
    Shape lastShape() const override { return shapeOfLastExchange(m_terminal.recorder()); }
    std::vector<double> floorUs(const Shape& shape, int /*rounds*/) const override {
        std::size_t terminalBytes = 0;
        for (const Turn& t : shape) terminalBytes += t.serverBytes;
        return {serialWireUs(terminalBytes, static_cast<int>(m_baud))};
    }
    std::string floorName() const override { return std::to_string(m_baud) + " wire"; }
    // The line time of both directions, and how long the simulator's pacing alone takes for
    // the terminal's writes of the last sale (which is what the pseudo-terminal imposes).
    std::string note(const Shape& shape) const override {
        std::vector<std::size_t> writes;
        const sim::Recorder& rec = m_terminal.recorder();
        std::vector<sim::Event> events = rec.events(0);
        std::size_t from = 0;
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].isRequest()) from = i;
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].kind == sim::Event::Kind::Written)
                writes.push_back(events[i].bytes.size());
        const Summary paced = summarize(ptyPacedUs(writes, m_baud, 5));
        char text[200];
        std::snprintf(text, sizeof text,
                      "both directions on a real line: %.0f us; the simulator's paced writes "
                      "alone (median of 5): %.0f us",
                      serialWireUs(totalBytes(shape), static_cast<int>(m_baud)), paced.median);
        return text;
    }

  private:
    unsigned m_baud;
    sim::Terminal m_terminal;
    sim::SerialFront m_front;
};

}  // namespace

std::unique_ptr<Front> makeSerialFront(unsigned baud) {
    return std::make_unique<SerialFront>(baud);
}

std::unique_ptr<Front> makeTcpFront() {
    return std::make_unique<TcpFront>();
}
std::unique_ptr<Front> makeHttpFront() {
    return std::make_unique<HttpFront>();
}
std::unique_ptr<Front> makeTlsFront(const TlsIdentity& identity, const std::string& caFile) {
    return std::make_unique<TlsFront>(identity, caFile);
}
std::unique_ptr<Front> makeHttpsFront(const TlsIdentity& identity, const std::string& caFile) {
    return std::make_unique<HttpFront>(identity, caFile);
}

}  // namespace velquin::bench
