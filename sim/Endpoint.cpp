/*
 * Splits a listening address into host and port, refusing a malformed port.
 */
#include "sim/Endpoint.h"

namespace velquin::sim {

std::optional<Endpoint> parseEndpoint(std::string_view text) {
    Endpoint endpoint;
    // The last colon separates, so "::1:9100" gives host "::1".
    std::size_t colon = text.rfind(':');
    std::string_view port = text;
    if (colon != std::string_view::npos) {
        if (colon > 0) endpoint.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    }
    // Five digits reach at most 99999, so `value` cannot overflow before the range check.
    if (port.empty() || port.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    endpoint.port = static_cast<std::uint16_t>(value);
    return endpoint;
}

}  // namespace velquin::sim
