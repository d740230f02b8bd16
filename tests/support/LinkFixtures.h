#pragma once

// Every link of the library against a simulated terminal, as one small table: a LinkFront
// starts the simulator's front for its link (TCP, a serial pseudo-terminal, TLS, HTTP,
// HTTPS), knows the CommSetting that reaches it and how a well-behaved exchange looks on
// it, so a test can run the same case over all five links. Beside it, the checks that
// such tests share: the layout of a log record and the log files of a folder.
//
// Header-only (inline), like TestCerts.h, because the support library builds only
// TempDir.cpp. Needs velquin_sim, which the integration test program links.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/DefaultResponder.h"
#include "sim/EmulatedTerminal.h"
#include "sim/HttpServer.h"
#include "sim/HttpSteps.h"
#include "sim/Script.h"
#include "sim/SerialFront.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "sim/TlsChannel.h"
#include "sim/TlsServer.h"
#include "support/LinkLog.h"
#include "support/TempDir.h"
#include "support/TestCerts.h"
#include "velquin/velquin.h"

namespace velquin::test {

enum class LinkKind { Tcp, Serial, Tls, Http, Https };

inline const std::vector<LinkKind>& allLinks() {
    static const std::vector<LinkKind> links = {LinkKind::Tcp, LinkKind::Serial, LinkKind::Tls,
                                                LinkKind::Http, LinkKind::Https};
    return links;
}

inline const char* linkName(LinkKind kind) {
    switch (kind) {
        case LinkKind::Tcp:
            return "TCP";
        case LinkKind::Serial:
            return "serial";
        case LinkKind::Tls:
            return "TLS";
        case LinkKind::Http:
            return "HTTP";
        case LinkKind::Https:
            return "HTTPS";
    }
    return "?";
}

// The links whose terminal answers with HTTP responses: no ACK, NAK or EOT there, so their
// scripts are made of HTTP steps.
inline bool isHttp(LinkKind kind) {
    return kind == LinkKind::Http || kind == LinkKind::Https;
}

// How the emulated terminal speaks over a front of this kind.
inline sim::Wire wireOf(LinkKind kind) {
    if (kind == LinkKind::Serial) return sim::Wire::Serial;
    if (isHttp(kind)) return sim::Wire::Http;
    return sim::Wire::Stream;
}

// Every byte the library wrote on the serial line `device` besides its request frames
// (answers, cancel frames), once all of it has reached the terminal recording rec. The line
// stays open: a byte of our own written into it once the library has released the port
// comes after everything the library wrote. Call it after the transaction ended.
inline std::string serialAnswers(const std::string& device, sim::Recorder& rec) {
    constexpr char kMarker = 0x7f;
    int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << "the library left the port locked";
    if (fd < 0) return "(port not released)";
    EXPECT_EQ(::write(fd, &kMarker, 1), 1);
    ::close(fd);
    EXPECT_TRUE(rec.waitFor(
        [](const std::vector<sim::Event>& events) {
            for (const sim::Event& e : events) {
                if (e.isByte(kMarker)) return true;
            }
            return false;
        },
        kBound));
    std::string out;
    for (const sim::Event& e : rec.events(0)) {
        if (e.isByte(kMarker)) break;
        if (e.received() && !e.isRequest()) out += e.bytes;
    }
    return out;
}

// One running simulator front and its terminal. The front is stopped (every session ended,
// every thread joined) before the terminal goes. Not copyable; one per test row.
class LinkFront {
  public:
    explicit LinkFront(LinkKind kind)
        : m_kind(kind), m_terminal(std::make_unique<sim::Terminal>()) {
        const KeyAndCert& cert = testCerts().forAddress;
        switch (kind) {
            case LinkKind::Tcp:
                m_tcp = std::make_unique<sim::TcpServer>(*m_terminal);
                break;
            case LinkKind::Serial:
                m_serial = std::make_unique<sim::SerialFront>(*m_terminal);
                break;
            case LinkKind::Tls:
                m_tls = std::make_unique<sim::TlsServer>(
                    *m_terminal, sim::TlsServerContext::withCertificate(cert.certPem, cert.keyPem));
                writeCaFile();
                break;
            case LinkKind::Http:
                m_terminal->setResponder(sim::httpResponder);
                m_http = std::make_unique<sim::HttpServer>(*m_terminal);
                break;
            case LinkKind::Https:
                m_terminal->setResponder(sim::httpResponder);
                m_http = std::make_unique<sim::HttpServer>(
                    *m_terminal, sim::Endpoint{},
                    sim::TlsServerContext::withCertificate(cert.certPem, cert.keyPem));
                writeCaFile();
                break;
        }
    }

    ~LinkFront() {
        stop();
        if (!m_caDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_caDir, ec);
        }
    }

    LinkFront(const LinkFront&) = delete;
    LinkFront& operator=(const LinkFront&) = delete;

    LinkKind kind() const { return m_kind; }
    const char* name() const { return linkName(m_kind); }
    sim::Terminal& terminal() { return *m_terminal; }
    sim::Recorder& recorder() { return m_terminal->recorder(); }

    // The settings that reach this front, with `timeout` in milliseconds. The CA file of
    // the TLS links lies in a folder of the front's own, outside the working directory.
    CommSetting setting(const std::string& timeout = "20000") const {
        CommSetting s;
        s.setTimeOut(timeout);
        switch (m_kind) {
            case LinkKind::Serial:
                s.setCommType("UART");
                s.setSerialPort(m_serial->devicePath());
                s.setBaudRate("9600");
                return s;
            case LinkKind::Tcp:
                s.setCommType("TCP");
                break;
            case LinkKind::Tls:
                s.setCommType("SSL");
                s.setCAFile(m_caFile);
                break;
            case LinkKind::Http:
                s.setCommType("HTTP");
                break;
            case LinkKind::Https:
                s.setCommType("HTTPS");
                s.setCAFile(m_caFile);
                break;
        }
        s.setDestIP("127.0.0.1");
        s.setDestPort(std::to_string(port()));
        return s;
    }

    // What a well-behaved terminal does with one request: ACK, the reply (sent again after
    // a NAK) and EOT; over HTTP one "200 OK" response carrying the reply frame.
    sim::Script exchange(sim::BodySource body = sim::accepted()) const {
        if (isHttp(m_kind)) return {sim::httpReply(std::move(body))};
        return sim::standardExchange(std::move(body));
    }

    // Answers every request that finds no queued script with `script`.
    void answerAllWith(sim::Script script) { m_terminal->setResponder(sim::fromScript(script)); }

    // Every byte the library wrote on the first connection besides its request frames
    // (answers, cancel frames), once all of it has reached the terminal. For the links that
    // write bytes of their own (TCP, serial, TLS); call it after the transaction ended.
    std::string answers() {
        sim::Recorder& rec = recorder();
        if (m_serial) return serialAnswers(m_serial->devicePath(), rec);
        EXPECT_TRUE(rec.waitForClosed(0, kBound));
        std::string out;
        for (const sim::Event& e : rec.events(0)) {
            if (e.received() && !e.isRequest()) out += e.bytes;
        }
        return out;
    }

    // HTTP links: the connections the front accepted, and the raw bytes (request texts)
    // the library wrote on connection `index`.
    size_t acceptedCount() const { return m_http ? m_http->acceptedCount() : 0; }
    std::string rawReceived(size_t index) const { return m_http ? m_http->rawReceived(index) : ""; }
    // HTTP links: what every request text begins with, "http://127.0.0.1:port?".
    std::string requestTextPrefix() const {
        return std::string(m_kind == LinkKind::Https ? "https://" : "http://") +
               "127.0.0.1:" + std::to_string(port()) + "?";
    }

    // Stops the front; idempotent.
    void stop() {
        if (m_tcp) m_tcp->stop();
        if (m_serial) m_serial->stop();
        if (m_tls) m_tls->stop();
        if (m_http) m_http->stop();
    }

  private:
    uint16_t port() const {
        if (m_tcp) return m_tcp->port();
        if (m_tls) return m_tls->port();
        if (m_http) return m_http->port();
        return 0;
    }

    void writeCaFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velquin-ca-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no folder for the CA");
        m_caDir = pattern;
        m_caFile = m_caDir + "/terminal-ca.pem";
        writeFile(m_caFile, testCerts().caPem);
    }

    LinkKind m_kind;
    std::unique_ptr<sim::Terminal> m_terminal;
    std::unique_ptr<sim::TcpServer> m_tcp;
    std::unique_ptr<sim::SerialFront> m_serial;
    std::unique_ptr<sim::TlsServer> m_tls;
    std::unique_ptr<sim::HttpServer> m_http;
    std::string m_caDir;
    std::string m_caFile;
};

// The four families of transactions, each with one plain request: a credit sale of 100, the
// terminal variable "baud", a batch close and the local credit totals.
enum class Family { Payment, Manage, Batch, Report };

inline const char* familyName(Family family) {
    switch (family) {
        case Family::Payment:
            return "payment";
        case Family::Manage:
            return "manage";
        case Family::Batch:
            return "batch";
        case Family::Report:
            return "report";
    }
    return "?";
}

inline PaymentRequest creditSale(const std::string& amount = "100") {
    PaymentRequest r;
    r.TenderType = 1;  // CREDIT
    r.TransType = 2;   // SALE
    r.Amount = amount;
    return r;
}

inline ManageRequest getVar(const std::string& name = "baud") {
    ManageRequest r;
    r.TransType = 2;  // GETVAR
    r.EDCType = 1;
    r.VarName = name;
    return r;
}

inline BatchRequest batchClose() {
    BatchRequest r;
    r.TransType = 1;  // BATCHCLOSE
    r.EDCType = 0;
    return r;
}

inline ReportRequest localTotals() {
    ReportRequest r;
    r.TransType = 1;  // LOCALTOTALREPORT
    r.EDCType = 1;
    return r;
}

inline void setRequest(Velquin& pos, Family family) {
    switch (family) {
        case Family::Payment:
            return pos.setPaymentRequest(creditSale());
        case Family::Manage:
            return pos.setManageRequest(getVar());
        case Family::Batch:
            return pos.setBatchRequest(batchClose());
        case Family::Report:
            return pos.setReportRequest(localTotals());
    }
}

// Result code and result text of the family's response; nullopt when there is none.
struct ResponseTexts {
    std::string resultCode;
    std::string resultTxt;
    std::string extData;
};
inline std::optional<ResponseTexts> responseOf(const Velquin& pos, Family family) {
    auto texts = [](const auto* r) -> std::optional<ResponseTexts> {
        if (r == nullptr) return std::nullopt;
        return ResponseTexts{r->ResultCode.value_or(""), r->ResultTxt.value_or(""),
                             r->ExtData.value_or("")};
    };
    switch (family) {
        case Family::Payment:
            return texts(pos.getPaymentResponse());
        case Family::Manage:
            return texts(pos.getManageResponse());
        case Family::Batch:
            return texts(pos.getBatchResponse());
        case Family::Report:
            return texts(pos.getReportResponse());
    }
    return std::nullopt;
}

// Whether `line` (without its CR LF) is one whole log record: the braces of the client id,
// the time with milliseconds, the level, source and line, function, thread id (one blank
// after it for an error record, two for a debug record), the link address and a message
// without any control character. The head is matched by a regular expression, the message
// by a scan, so records of megabytes stay cheap. DEL is printable here, as in frames.
inline bool isWellFormedRecord(std::string_view line) {
    static const std::regex head(
        R"(\{[^{}\x00-\x1f]*\}\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\])"
        R"((ERROR:\[[A-Za-z]+-\d+ \] Velquin::[A-Za-z]+::[A-Za-z_]+ \[ \d+ \] )"
        R"(|DEBUG:\[[A-Za-z]+-\d+ \] Velquin::[A-Za-z]+::[A-Za-z_]+ \[ \d+ \]  ))"
        R"(\{[^{}\x00-\x1f]*\} : )");
    // The head ends at the first " : " behind the link address.
    size_t addressAt = line.find(" ]  {");
    if (addressAt == std::string_view::npos) addressAt = line.find(" ] {");
    if (addressAt == std::string_view::npos) return false;
    size_t end = line.find("} : ", addressAt);
    if (end == std::string_view::npos) return false;
    end += 4;
    const std::string headText(line.substr(0, end));
    if (!std::regex_match(headText, head)) return false;
    for (char c : line.substr(end)) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20) return false;
    }
    return true;
}

// The records of a log file; a file whose bytes are not whole CR LF ended lines gives
// nullopt (a bare CR or LF would let a text split or forge a record).
inline std::optional<std::vector<std::string>> recordsOf(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    std::vector<std::string> records;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) return std::nullopt;
        std::string record = bytes.substr(start, end - start);
        if (record.find_first_of("\r\n") != std::string::npos) return std::nullopt;
        records.push_back(std::move(record));
        start = end + 2;
    }
    return records;
}

// The regular files below `folder` whose name looks like a log file ("*.txt", "*.log").
inline std::vector<std::filesystem::path> logFilesBelow(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path& p = it->path();
        if (it->is_regular_file(ec) && (p.extension() == ".txt" || p.extension() == ".log"))
            files.push_back(p);
    }
    return files;
}

}  // namespace velquin::test
