#pragma once

// The physical floor of an exchange: the same bytes in the same turns as a transaction, but
// between two bare loopback peers that do nothing else. A link's latency over its floor is
// what the library (and the simulator) add.

#include <cstddef>
#include <string>
#include <vector>

namespace velquin::bench {

// One turn of a conversation: the client writes clientBytes, then the server answers with
// serverBytes.
struct Turn {
    std::size_t clientBytes = 0;
    std::size_t serverBytes = 0;
};
using Shape = std::vector<Turn>;

// Total bytes of a shape, both directions.
std::size_t totalBytes(const Shape& shape);

// Times `rounds` conversations of `shape`, each on a fresh loopback TCP connection (connect
// to close), in microseconds. Throws std::runtime_error when a socket call fails.
std::vector<double> tcpFloorUs(const Shape& shape, int rounds);

// What a bare TLS server presents and a bare TLS client trusts (PEM texts).
struct TlsIdentity {
    std::string certPem;
    std::string keyPem;
    std::string caPem;
};

// The same over TLS: each conversation connects, runs a full handshake with the client
// verifying the certificate for 127.0.0.1 (one client context made once, as the cheapest
// sound client would), exchanges the turns and closes.
std::vector<double> tlsFloorUs(const Shape& shape, int rounds, const TlsIdentity& identity);

// Time the bytes take on a serial line: 10 bits per byte (start, 8 data, stop), in µs.
double serialWireUs(std::size_t bytes, int baud);

}  // namespace velquin::bench
