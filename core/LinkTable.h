#pragma once

// The five links as one table: a row per link says what CommType names it, what its
// address is made of and how a host name in it is treated, which runner carries the
// frames, and how large an image upload piece is over it. CommType is read into a row once
// per transaction; nothing else compares link names.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velquin {

struct LinkContext;

// Where a link reaches the terminal, as the settings give it.
struct LinkAddress {
    std::string device;    // serial links: the device ("/dev/ttyS0")
    std::string baudRate;  // serial links
    std::string ip;        // network links: the address (a host name resolved or kept)
    int32_t port = 0;      // network links
};

struct LinkRow {
    std::string_view name;  // the CommType that picks it, compared exactly: "TCP"

    // What the address is made of: SerialPort (and BaudRate), or DestIP and DestPort.
    enum class Address { SerialPort, Network };
    Address address = Address::Network;

    // Network links: what a host name in DestIP becomes.
    enum class Names {
        Refused,         // "IP FORMAT ERROR": the link takes addresses only
        ResolvedFirst,   // its first address, before the journal is locked; failing, the
                         // resolver's text is Msg
        ResolvedByLink,  // resolved by the link, the certificate checked against the name as
                         // given; failing, "CONNECT ERROR"
    };
    Names names = Names::Refused;
    std::string_view ipForm;    // what DestIP takes, for Detail
    const char* portFormatMsg;  // Msg for a DestPort outside 0 to 65535

    // Sends the transaction's frames (transport/Links.h); timeout is the transaction
    // time-out in ms.
    void (*run)(LinkContext& ctx, const LinkAddress& address, int32_t timeout);

    // Bytes of file in one "UPDATEIMAGE" piece.
    size_t uploadPiece;
};

std::span<const LinkRow> linkRows();
// The row CommType (trimmed) names, compared exactly, case included; nullptr for none.
const LinkRow* findLink(std::string_view commType);
// The upload piece size for a transaction over link (the common size without one).
size_t uploadPieceOver(const LinkRow* link);

// The terminal's address over link as the journal records it: the serial port (trimmed)
// for a serial link, else "ip:port" as set (also without a row).
std::string terminalAddress(const LinkRow* link, std::string_view serialPort, const std::string& ip,
                            const std::string& port);
bool isSerial(const LinkRow* link);

// Each link's own row, for the link functions.
enum class LinkId { Uart, Tcp, Ssl, Http, Https };
const LinkRow& linkRow(LinkId id);

}  // namespace velquin
