#pragma once

// The terminal simulator behind each link of the latency run: one simulated terminal with
// its default responder (answers at once), the front that carries the link, the settings
// that point a Velquin object at it, and the floor of the link's exchanges.

#include <memory>
#include <string>
#include <vector>

#include "e2e/Floor.h"
#include "velquin/CommSetting.h"

namespace velquin::bench {

class Front {
  public:
    virtual ~Front() = default;

    // Link settings for a Velquin object that talks to this front.
    virtual CommSetting setting() const = 0;

    // The turns of the last conversation the terminal served, as bytes on the link's
    // transport (decrypted bytes for TLS, request texts and responses for HTTP).
    virtual Shape lastShape() const = 0;

    // Floor samples (µs) for conversations of `shape`, measured now.
    virtual std::vector<double> floorUs(const Shape& shape, int rounds) const = 0;
    // What the floor is, for the report.
    virtual std::string floorName() const = 0;
    // A remark on the floor of `shape` for the report; "" for none.
    virtual std::string note(const Shape& /*shape*/) const { return ""; }
};

// Link time-out of every front's setting, in ms: far beyond any sane exchange.
inline constexpr const char* kTimeOutMs = "60000";

std::unique_ptr<Front> makeTcpFront();
std::unique_ptr<Front> makeHttpFront();
// The TLS fronts present identity's certificate; caFile is the PEM file (in the working
// directory) of the CA the library is told to trust.
std::unique_ptr<Front> makeTlsFront(const TlsIdentity& identity, const std::string& caFile);
std::unique_ptr<Front> makeHttpsFront(const TlsIdentity& identity, const std::string& caFile);
// A pseudo-terminal line at `baud`, the terminal's writes paced to that speed.
std::unique_ptr<Front> makeSerialFront(unsigned baud);

}  // namespace velquin::bench
