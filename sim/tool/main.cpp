// velquin-sim: a payment terminal on the desk. Listens for the library's TCP, TLS, HTTP
// and HTTPS links, or serves a pseudo-terminal for its serial link, and answers every
// request as a terminal in a shop would (EmulatedTerminal), or with the fixed default
// replies (--fixed), until SIGINT or SIGTERM.

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sim/CardMask.h"
#include "sim/EmulatedTerminal.h"
#include "sim/EmulatorOptions.h"
#include "sim/Endpoint.h"
#include "sim/HttpServer.h"
#include "sim/HttpSteps.h"
#include "sim/Protocol.h"
#include "sim/SerialFront.h"
#include "sim/TcpServer.h"
#include "sim/Terminal.h"
#include "sim/TlsServer.h"

namespace {

// Turns the command line into a set of fronts, runs them until a stop signal arrives and then
// reports how many requests came in. Three Terminals stand behind the fronts because stream,
// serial and HTTP links are answered differently, while one EmulatedTerminal attached to all three
// holds the shop state they share. The order in main matters: arguments are checked first, the
// stop signals are blocked next, and listeners and responders are in place before a front starts a
// thread. With --verbose, each Terminal's recorder passes its events to printEvent.
constexpr const char* kUsage =
    "Usage: velquin-sim [--tcp HOST:PORT] [--serial [--baud RATE]] [--tls HOST:PORT]\n"
    "                   [--http HOST:PORT] [--https HOST:PORT] [--cert FILE --key FILE]\n"
    "                   [--verbose] [--help] [--version] [emulator flags, below]\n"
    "\n"
    "Simulates a payment terminal for the Velquin library.\n"
    "\n"
    "  --tcp HOST:PORT  listen for the TCP link (default 127.0.0.1:10009;\n"
    "                   \":PORT\" or \"PORT\" keep host 127.0.0.1; port 0 picks one)\n"
    "  --serial         open a pseudo-terminal and print its device, to be set as the\n"
    "                   register's SerialPort (CommType UART); alone, without --tcp,\n"
    "                   it is the only link served\n"
    "  --baud RATE      with --serial: write no faster than a line of RATE baud\n"
    "                   (10 bits a byte), e.g. 9600; default: at once\n"
    "  --tls HOST:PORT  listen for the TLS link (CommType SSL)\n"
    "  --http HOST:PORT listen for the HTTP link\n"
    "  --https HOST:PORT listen for the HTTPS link\n"
    "  --cert FILE      for --tls and --https: the terminal's certificate (PEM, any\n"
    "                   chain certificates after it)\n"
    "  --key FILE       its private key (PEM)\n"
    "                   Any of --serial, --tls, --http, --https without --tcp serves\n"
    "                   only the links named.\n"
    "  --verbose        print every frame and byte received and sent, in bracket\n"
    "                   notation ([02]T00[1c]1.40...); card data is masked\n"
    "  --help           print this text\n"
    "  --version        print the version\n"
    "\n"
    "Stop with Ctrl-C (SIGINT) or SIGTERM.\n"
    "\n";

// Prints one recorded event as a line made of connection number, direction mark and text. A Closed
// event with bytes "handshake" on connection 3 comes out as "[3] ** closed (handshake)".
void printEvent(const velquin::sim::Event& event) {
    using Kind = velquin::sim::Event::Kind;
    // One lock serves every call, because the recorders of all three Terminals write to the same
    // stdout.
    static std::mutex printing;  // sessions run on threads of their own
    // Each Kind needs a case that sets this: the pointer goes to printf's %s, which must not get a
    // null pointer.
    const char* what = nullptr;
    std::string shown;
    switch (event.kind) {
        case Kind::Frame:
            what = "<-";
            // Masking comes before bracketing, so maskCardData sees the raw frame with its control
            // bytes and not their printed form.
            shown = velquin::sim::bracketed(velquin::sim::maskCardData(event.bytes));
            break;
        case Kind::Byte:
        case Kind::Partial:
            what = "<-";
            shown = velquin::sim::bracketed(event.bytes);
            break;
        case Kind::Written:
            what = "->";
            shown = velquin::sim::bracketed(velquin::sim::maskCardData(event.bytes));
            break;
        case Kind::Opened:
            what = "**";
            shown = "connected";
            break;
        case Kind::Closed:
            what = "**";
            shown = "closed (" + event.bytes + ")";
            break;
        case Kind::Note:
            what = "**";
            shown = event.bytes;
            break;
    }
    // Taken only once the text is ready, so sessions wait for each other just for the output
    // itself.
    std::lock_guard lock(printing);
    std::printf("[%zu] %s %s\n", event.connection, what, shown.c_str());
    // Stdout is fully buffered when it goes to a pipe or file; without the flush, lines would show
    // up late there.
    std::fflush(stdout);
}

}  // namespace

// Exits with 0 after a stop signal, --help or --version, with 2 for a command line it cannot use,
// and with 1 when an exception ends the start-up or the run.
int main(int argc, char** argv) {
    velquin::sim::Endpoint endpoint{"127.0.0.1", 10009};
    bool verbose = false;
    // Kept apart from endpoint, which has a value even when --tcp was not given; the choice of the
    // default link below needs to know the difference.
    bool tcp = false;
    bool serial = false;
    unsigned baud = 0;
    // An empty optional means that the link was not asked for.
    std::optional<velquin::sim::Endpoint> tlsAt, httpAt, httpsAt;
    std::string certFile, keyFile;
    velquin::sim::EmulatorOptions emulation;
    std::string flagError;
    // Options with a value match only if another argument follows, and they step i past it. One
    // that stands last without its value falls through to the emulator flags and, if they do not
    // take it either, ends as an unknown argument.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(velquin::sim::kEmulatorUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("velquin-sim %s\n", VELQUIN_VERSION);
            return 0;
        } else if (arg == "--verbose" || arg == "-v") {
            verbose = true;
        } else if (arg == "--tcp" && i + 1 < argc) {
            // The increment comes first, so argv[i] in the error message is the address and not
            // the option's name.
            auto parsed = velquin::sim::parseEndpoint(argv[++i]);
            if (!parsed) {
                std::fprintf(stderr, "velquin-sim: bad address \"%s\" (want HOST:PORT)\n", argv[i]);
                return 2;
            }
            endpoint = *parsed;
            tcp = true;
        } else if ((arg == "--tls" || arg == "--http" || arg == "--https") && i + 1 < argc) {
            // The three options share this parsing. The conditional expression after it yields one
            // of the optionals itself, not a copy, so the assignment lands in the right one.
            auto parsed = velquin::sim::parseEndpoint(argv[++i]);
            if (!parsed) {
                std::fprintf(stderr, "velquin-sim: bad address \"%s\" (want HOST:PORT)\n", argv[i]);
                return 2;
            }
            (arg == "--tls" ? tlsAt : arg == "--http" ? httpAt : httpsAt) = *parsed;
        } else if (arg == "--cert" && i + 1 < argc) {
            certFile = argv[++i];
        } else if (arg == "--key" && i + 1 < argc) {
            keyFile = argv[++i];
        } else if (arg == "--serial") {
            serial = true;
        } else if (arg == "--baud" && i + 1 < argc) {
            std::string_view rate = argv[++i];
            // from_chars stops at the first character that is no digit, so the end is compared
            // too: "9600x" parses as 9600, stops at the x and is refused. A number too large for
            // unsigned sets error, and 0 is refused as a rate.
            auto [end, error] = std::from_chars(rate.data(), rate.data() + rate.size(), baud);
            if (error != std::errc() || end != rate.data() + rate.size() || baud == 0) {
                std::fprintf(stderr, "velquin-sim: bad baud rate \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (velquin::sim::FlagStatus taken =
                       velquin::sim::takeEmulatorFlag(argc, argv, i, emulation, flagError);
                   taken != velquin::sim::FlagStatus::NotOurs) {
            if (taken == velquin::sim::FlagStatus::Bad) {
                std::fprintf(stderr, "velquin-sim: %s\n", flagError.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "velquin-sim: unknown argument \"%s\"\n\n%s%s", argv[i], kUsage,
                         velquin::sim::kEmulatorUsage);
            return 2;
        }
    }

    // Checked after the loop because --cert and --key may come after --tls or --https.
    if ((tlsAt || httpsAt) && (certFile.empty() || keyFile.empty())) {
        std::fprintf(stderr, "velquin-sim: --tls and --https need --cert FILE and --key FILE\n");
        return 2;
    }

    // Block the stop signals in every thread (the server's threads inherit the mask) and
    // take them synchronously below, so nothing runs inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to stay above the construction of the fronts. A thread started earlier would have the
    // signals unblocked, and their default action could end the process there before sigwait takes
    // them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The Terminals live outside the try block, so they outlive the servers, which hold references
    // to them, even when a later front throws.
    velquin::sim::Terminal terminal;
    if (verbose) terminal.recorder().setListener(printEvent);
    // The HTTP links have no ACK or EOT: their terminal answers with HTTP responses.
    velquin::sim::Terminal httpTerminal;
    // This responder remains in use with --fixed, where the shop is not attached.
    httpTerminal.setResponder(velquin::sim::httpResponder);
    if (verbose) httpTerminal.recorder().setListener(printEvent);
    // The serial line has a terminal of its own: it must never be hung up on.
    velquin::sim::Terminal serialTerminal;
    if (verbose) serialTerminal.recorder().setListener(printEvent);
    // One emulated terminal behind every front, so they share its batch and variables.
    velquin::sim::EmulatedTerminal shop(emulation);
    if (!emulation.fixedReplies) {
        shop.attach(terminal, velquin::sim::Wire::Stream);
        shop.attach(serialTerminal, velquin::sim::Wire::Serial);
        shop.attach(httpTerminal, velquin::sim::Wire::Http);
        if (emulation.faults.any()) {
            std::printf("velquin-sim: fault seed %llu\n",
                        static_cast<unsigned long long>(shop.seed()));
        }
    }
    try {
        std::optional<velquin::sim::TcpServer> server;
        if (tcp || !(serial || tlsAt || httpAt || httpsAt)) {
            server.emplace(terminal, endpoint);
            // Prints the server's endpoint, not the one asked for, since port 0 is replaced by a
            // real port during binding.
            std::printf("velquin-sim: TCP listening on %s\n", server->endpoint().text().c_str());
        }
        std::optional<velquin::sim::SerialFront> line;
        if (serial) {
            line.emplace(serialTerminal, velquin::sim::SerialFront::Options{baud});
            std::printf("velquin-sim: serial device %s\n", line->devicePath().c_str());
        }
        std::optional<velquin::sim::TlsServerContext> tls;
        // Loaded once for both TLS fronts. Files that do not load or match throw, which ends in
        // the catch below with exit code 1.
        if (tlsAt || httpsAt) tls = velquin::sim::TlsServerContext::fromFiles(certFile, keyFile);
        std::optional<velquin::sim::TlsServer> tlsServer;
        if (tlsAt) {
            tlsServer.emplace(terminal, *tls, *tlsAt);
            std::printf("velquin-sim: TLS listening on %s\n", tlsServer->endpoint().text().c_str());
        }
        std::optional<velquin::sim::HttpServer> httpServer, httpsServer;
        if (httpAt) {
            httpServer.emplace(httpTerminal, *httpAt);
            std::printf("velquin-sim: HTTP listening on %s\n",
                        httpServer->endpoint().text().c_str());
        }
        if (httpsAt) {
            // The TLS context as third argument is what sets this server apart from the plain HTTP
            // one above.
            httpsServer.emplace(httpTerminal, *httpsAt, tls);
            std::printf("velquin-sim: HTTPS listening on %s\n",
                        httpsServer->endpoint().text().c_str());
        }
        std::fflush(stdout);
        int received = 0;
        // A signal that came during start-up is still pending, because it was blocked, and is
        // taken here at once.
        sigwait(&stopSignals, &received);
        // Stopping comes before the summary, so that the request counts are final when they are
        // added up.
        if (server) server->stop();
        if (line) line->stop();
        if (tlsServer) tlsServer->stop();
        if (httpServer) httpServer->stop();
        if (httpsServer) httpsServer->stop();
        std::printf(
            "velquin-sim: stopped (%s), %zu requests answered\n", strsignal(received),
            terminal.requestCount() + httpTerminal.requestCount() + serialTerminal.requestCount());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velquin-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
