// Device management: INIT tells who the terminal is, SETVAR and GETVAR keep variables,
// GETSIGNATURE hands out a drawn signature, UPDATEIMAGE takes an upload piece by piece,
// the dialogs answer as if the first button was pressed. Everything else is accepted
// with the four common fields.
#include <string_view>
#include <vector>

#include "sim/DefaultResponder.h"
#include "sim/HttpChannel.h"
#include "sim/Protocol.h"
#include "sim/Shop.h"
#include "sim/ShopReplies.h"

namespace velquin::sim {
namespace {

// Request fields after the command and the version.
constexpr std::size_t kGetVarFirstName = 3;  // A02: tender code, then five names
constexpr std::size_t kSetVarFirstName = 3;  // A04: tender code, then five name/value pairs
constexpr std::size_t kVariablesPerRequest = 5;
constexpr std::size_t kInputDefaultValue = 6;  // A36: title, type, min, max, default, timeout

std::string ok(const std::string& reply, const std::vector<std::string>& fields = {}) {
    return replyBody(reply, kAccepted, kShopOkText, fields);
}

}  // namespace

ShopAnswer Shop::manage(const Request& request) {
    const std::string command = request.command();
    const std::string reply = *raisedCommand(command);

    if (command == "A00") {
        return {ok(reply, {std::string(kShopSerialNumber), std::string(kShopModel),
                           std::string(kShopOsVersion), std::string(kShopMacAddress),
                           std::string(kShopLinesPerScreen), std::string(kShopCharsPerLine)}),
                ""};
    }
    if (command == "A02") {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < kVariablesPerRequest; ++i) {
            auto found = m_variables.find(request.field(kGetVarFirstName + i));
            values.push_back(found == m_variables.end() ? "" : found->second);
        }
        return {ok(reply, values), ""};
    }
    if (command == "A04") {
        std::string names;
        for (std::size_t i = 0; i < kVariablesPerRequest; ++i) {
            const std::string name = request.field(kSetVarFirstName + 2 * i);
            if (name.empty()) continue;
            m_variables[name] = request.field(kSetVarFirstName + 2 * i + 1);
            names += (names.empty() ? "" : ", ") + name;
        }
        return {ok(reply), names.empty() ? "" : "variables set: " + names};
    }
    if (command == "A06" || command == "A56") return {ok(reply, {"1"}), ""};  // button 1
    if (command == "A08") {
        const std::string points = drawnSignature();
        const std::string length = std::to_string(points.size());
        return {ok(reply, {length, length, points}), "signature handed out"};
    }
    if (command == "A18") return uploadPiece(request, reply);
    if (command == "A36") return {ok(reply, {request.field(kInputDefaultValue)}), ""};
    return {defaultReplyBody(request), ""};
}

// A18 fields: offset, Base64 data, "1" when more pieces follow or "0" for the last.
ShopAnswer Shop::uploadPiece(const Request& request, const std::string& reply) {
    const std::string offsetText = request.field(2);
    const std::string flag = request.field(4);
    std::optional<std::uint64_t> offset = parseAmount(offsetText);
    std::string data;
    if (!offset || (flag != "0" && flag != "1") || !decodeBase64(request.field(3), data)) {
        m_upload = {};
        return {replyBody(reply, kShopFormatErrorCode, kShopFormatErrorText),
                "image piece refused: offset, data or flag malformed"};
    }
    std::string note;
    if (*offset == 0) {
        m_upload = {};
        m_upload.open = true;
    } else if (!m_upload.open || *offset != m_upload.nextOffset) {
        note = "image piece at offset " + offsetText + " does not continue an upload; ";
        m_upload.open = true;
    }
    m_upload.nextOffset = *offset + data.size();
    m_upload.bytes += data.size();
    note += "image piece at offset " + offsetText + ", " + std::to_string(data.size()) + " bytes";
    if (flag == "0") {
        note += "; image complete, " + std::to_string(m_upload.bytes) + " bytes";
        m_upload = {};
    }
    return {ok(reply), std::move(note)};
}

}  // namespace velquin::sim
