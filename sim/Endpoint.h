#pragma once

// Host and port of a listening simulator, and the "host:port" text the tool takes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin::sim {

struct Endpoint {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  // 0: the system picks a free port

    std::string text() const { return host + ":" + std::to_string(port); }
};

// "host:port", ":port" or "port" (host 127.0.0.1); the port is 0 to 65535 in decimal.
// nullopt for anything else.
std::optional<Endpoint> parseEndpoint(std::string_view text);

}  // namespace velquin::sim
