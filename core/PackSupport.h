#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/common.h"

namespace velquin {

class ExtFragment;

// What the four family packers share: the command layout tables, the failure record, the
// start of every body and the coded fields several families send.

// What a packer returns when it gives no frames (0 is success), the same in every family so
// the dispatcher reads them by name.
namespace packcode {
inline constexpr int32_t kNoRequest = -998;           // the request is null
inline constexpr int32_t kNotSet = -1002;             // TransType (or TenderType) is not set
inline constexpr int32_t kNoTenderCommand = -1001;    // payment: the tender has no command
inline constexpr int32_t kNoCommand = -1000;          // the transaction type has no command
inline constexpr int32_t kNothingToSend = -996;       // manage: the upload file gives no piece
inline constexpr int32_t kBadSignatureFolder = -995;  // the signature folder cannot be used
}  // namespace packcode

// The fields one command carries after the version, in order.
template <class Field>
struct CommandLayout {
    std::string_view command;
    std::span<const Field> fields;
};

// The layout of command in layouts, or nullptr when it has none.
template <class Layout>
const Layout* findLayout(std::span<const Layout> layouts, std::string_view command) {
    for (const Layout& layout : layouts)
        if (layout.command == command) return &layout;
    return nullptr;
}

// Writes the packer's error record (through a writer of its own) and returns code.
int32_t packFailure(std::string_view source, std::string_view function, int32_t line,
                    std::string_view message, int32_t code);

// Puts into *detail (when given) the Detail of a TransType that names no operation of a
// management, batch or report request (inputdetail::operationDetail).
void putOperationDetail(std::string* detail, int32_t transType,
                        std::span<const std::string_view> names, std::string_view parser);

// The start of every request body: command, FS, protocol version.
std::string bodyHead(std::string_view command);

// The frame of a layout's command: the body head, then each field's text(field) after an FS.
template <class Field, class Text>
std::string layoutFrame(const CommandLayout<Field>& layout, Text text) {
    std::string body = bodyHead(layout.command);
    for (Field field : layout.fields) {
        body += common::FS;
        body += text(field);
    }
    return common::frame(body);
}

// src without the US separators at its end.
std::string removeUnuseUS(std::string src);

// EDCType as the terminal's two-digit tender code ("00" ALL ... "06" CASH); "" outside.
std::string tenderCodeX(int32_t edcType);
// CardType (from 1) as the terminal's two-digit card code ("01" VISA ... "99" OTHER).
std::string cardCode(int32_t cardType);
// "MM_ID=" id US "MM_NAME=" name from ExtData, each only when it has a value.
std::string merchantItems(ExtFragment& ext);

}  // namespace velquin
