#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The Detail of a result that the caller's input caused: which field, what is wrong with
// it and the form expected, in one wording for the facade's settings checks, the links'
// address checks and the packers ("DestPort is \"80x\": expected a port number 1 to 65535").
// The Msg texts stay what they are; Detail is where a person reads what to change.
namespace velquin::inputdetail {

// "<field> <problem>: expected <form>".
std::string detail(std::string_view field, std::string_view problem, std::string_view form);

// The problem of a text field: "is empty" (nothing but blanks counts as a value and is
// shown), or "is \"<value>\"" with control characters as [xx] and a long value cut.
std::string textIs(std::string_view value);

// "expected" forms several places name.
inline constexpr std::string_view kTimeOut =
    "a whole number of milliseconds above 0, or -1 for no limit";
inline constexpr std::string_view kCommType = "UART, TCP, SSL, HTTP or HTTPS (upper case)";
inline constexpr std::string_view kSerialPort =
    "COM followed by a number (COM1 is /dev/ttyS0) or an absolute device path such as "
    "/dev/ttyUSB0";
inline constexpr std::string_view kDestIp =
    "the terminal's IPv4 address (four numbers 0 to 255 separated by dots) or host name";
inline constexpr std::string_view kDestIpHttp =
    "the terminal's IPv4 address, four numbers 0 to 255 separated by dots (HTTP takes no "
    "host name)";
inline constexpr std::string_view kDestPort = "a port number 1 to 65535";
inline constexpr std::string_view kSigSavePath =
    "an existing folder this process may write to, or empty for img/receipt";

// The problem of a request's selector (TransType, TenderType) that names nothing the packer
// can send: "is not set" for -1 (the value of a request nobody set, and what the Parse
// lookups give for an unknown name), else "is <value> (<name>)" or "is <value>".
std::string selectorIs(int32_t value, std::span<const std::string_view> names, int32_t first);

// "1 (INIT) to 32 (TOKENADMINISTRATIVE), as <parser> gives them for the names": the form of a
// selector counted from first.
std::string selectorForm(std::span<const std::string_view> names, int32_t first,
                         std::string_view parser);

// The Detail of the TransType of a management, batch or report request that names no
// operation (counted from 1): "TransType is 0: expected 1 (BATCHCLOSE) to 7 (...), as
// BatchRequest::ParseTransType gives them for the names".
std::string operationDetail(int32_t value, std::span<const std::string_view> names,
                            std::string_view parser);

}  // namespace velquin::inputdetail
