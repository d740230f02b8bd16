#pragma once

// Host names of the network links become IPv4 addresses here, within the transaction's
// deadline. The system resolver (getaddrinfo) can block for many seconds on a name server
// that does not answer, and nothing interrupts it, so it runs on a thread of its own: the
// caller stops waiting at the deadline and the thread ends on its own later.
//
// Which texts are names at all is addressForm's call: a mistyped address ("10.1", a NUL
// byte inside) must never reach a resolver, which would read "10.1" as 10.0.0.1.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velquin {

// What an IP setting names.
enum class AddressForm {
    Absent,     // nothing
    Dotted,     // an IPv4 address of four parts 0 to 255 (see normaliseIPv4)
    HostName,   // a name to resolve
    Malformed,  // meant as an address but none: only digits, dots, blanks and signs, or four
                // dotted parts that are no address, or a NUL byte inside
};
AddressForm addressForm(std::string_view ip);

struct Resolution {
    enum class Status { Ok, Failed, TimedOut };
    Status status = Status::Failed;
    uint32_t addr = 0;  // Ok: the first IPv4 address, host byte order
    std::string error;  // Failed: the resolver's text
};

// The first IPv4 address of the host name `name`, waiting only while expired() is false
// (it is asked every few milliseconds).
Resolution resolveHostName(const std::string& name, const std::function<bool()>& expired);

// What resolveHostName runs on its thread: the system resolver, unless a test put its own
// in (an empty function puts the system resolver back). Thread-safe.
using ResolveFunction = std::function<Resolution(const std::string& name)>;
void setResolveFunction(ResolveFunction resolve);

}  // namespace velquin
