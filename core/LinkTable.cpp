/*
 * Keeps what differs between the five links in one constant table, so that code asks a row instead
 * of comparing link names. findLink() turns a CommType into a row, or nullptr for an unknown one,
 * which the helpers taking a row pointer accept; linkRow() goes straight from a LinkId to its row.
 * A row's run picks the fields its link needs out of LinkAddress and passes them to that link's
 * runner.
 */
#include "core/LinkTable.h"

#include <array>

#include "core/InputDetail.h"
#include "core/Messages.h"
#include "core/Parse.h"
#include "manage/ImageUpload.h"
#include "transport/Links.h"

namespace velquin {

namespace {

using Names = LinkRow::Names;

// In LinkId order.
const std::array<LinkRow, 5> kLinkRows = {{
    {.name = "UART",
     .address = LinkRow::Address::SerialPort,
     .names = Names::Refused,
     .ipForm = {},
     .portFormatMsg = nullptr,
     .run = [](LinkContext& ctx, const LinkAddress& a,
               int32_t timeout) { doUART(ctx, a.device, a.baudRate, timeout); },
     .uploadPiece = imageupload::kPieceSize},
    {.name = "TCP",
     .names = Names::ResolvedFirst,
     .ipForm = inputdetail::kDestIp,
     .portFormatMsg = msg::kPortForamtError,
     .run = [](LinkContext& ctx, const LinkAddress& a,
               int32_t timeout) { doSocket(ctx, a.ip, a.port, timeout); },
     .uploadPiece = imageupload::kPieceSize},
    {.name = "SSL",
     .names = Names::ResolvedByLink,
     .ipForm = inputdetail::kDestIp,
     .portFormatMsg = msg::kPortForamtError,
     .run = [](LinkContext& ctx, const LinkAddress& a,
               int32_t timeout) { doSSL(ctx, a.ip, a.port, timeout); },
     .uploadPiece = imageupload::kPieceSize},
    // Frames travel base64-encoded inside a URL: smaller pieces.
    {.name = "HTTP",
     .names = Names::Refused,
     .ipForm = inputdetail::kDestIpHttp,
     .portFormatMsg = msg::kPortFormatError,
     .run = [](LinkContext& ctx, const LinkAddress& a,
               int32_t timeout) { doHttp(ctx, a.ip, a.port, timeout); },
     .uploadPiece = imageupload::kUrlPieceSize},
    {.name = "HTTPS",
     .names = Names::ResolvedByLink,
     .ipForm = inputdetail::kDestIp,
     .portFormatMsg = msg::kPortForamtError,
     .run = [](LinkContext& ctx, const LinkAddress& a,
               int32_t timeout) { doHttps(ctx, a.ip, a.port, timeout); },
     .uploadPiece = imageupload::kUrlPieceSize},
}};

}  // namespace

std::span<const LinkRow> linkRows() {
    return kLinkRows;
}

const LinkRow* findLink(std::string_view commType) {
    // Nothing is trimmed here: "TCP " with a trailing blank finds no row, so the name must arrive
    // already stripped.
    for (const LinkRow& row : kLinkRows)
        if (row.name == commType) return &row;
    return nullptr;
}

size_t uploadPieceOver(const LinkRow* link) {
    return link != nullptr ? link->uploadPiece : imageupload::kPieceSize;
}

bool isSerial(const LinkRow* link) {
    return link != nullptr && link->address == LinkRow::Address::SerialPort;
}

std::string terminalAddress(const LinkRow* link, std::string_view serialPort, const std::string& ip,
                            const std::string& port) {
    // Without a row isSerial() is false, so ip and port are joined untrimmed; both empty give ":".
    return isSerial(link) ? std::string(trim(serialPort)) : ip + ":" + port;
}

const LinkRow& linkRow(LinkId id) {
    // The id is the index, with no range check, so LinkId and kLinkRows must keep the same order:
    // Ssl is 2, the third row. A link added to one needs the same position in the other.
    return kLinkRows[static_cast<size_t>(id)];
}

}  // namespace velquin
