#pragma once

// The emulated terminal's reply texts and identity, kept in one place, and the small
// pieces of replies that several families share.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin::sim {

// Result codes and texts besides kAccepted with "OK".
inline constexpr std::string_view kShopOkText = "OK";
inline constexpr std::string_view kShopDeclinedCode = "100001";
inline constexpr std::string_view kShopDeclinedText = "DECLINE";
inline constexpr std::string_view kShopAbortedCode = "100002";
inline constexpr std::string_view kShopAbortedText = "ABORTED";
inline constexpr std::string_view kShopFormatErrorCode = "100003";
inline constexpr std::string_view kShopFormatErrorText = "FORMAT ERROR";
// A void, tip adjust or post-auth whose OrigRefNum names no open payment it can follow., and the
// local detail report that finds no stored payment matching its filters.
inline constexpr std::string_view kShopNotFoundCode = "100023";
inline constexpr std::string_view kShopNotFoundText = "NOT FOUND";

// The host's answer inside payment and batch replies.
inline constexpr std::string_view kHostApprovedCode = "00";
inline constexpr std::string_view kHostApprovedText = "APPROVED";
inline constexpr std::string_view kHostDeclinedCode = "05";
inline constexpr std::string_view kHostDeclinedText = "DECLINE";
inline constexpr std::string_view kHostClosedText = "BATCH CLOSED";

// Who the terminal is (INIT, batch replies).
inline constexpr std::string_view kShopSerialNumber = "VQS00000001";
inline constexpr std::string_view kShopModel = "VELQUIN-SIM";
inline constexpr std::string_view kShopOsVersion = "1.0";
inline constexpr std::string_view kShopMacAddress = "02:00:00:00:00:01";
inline constexpr std::string_view kShopLinesPerScreen = "8";
inline constexpr std::string_view kShopCharsPerLine = "21";
inline constexpr std::string_view kShopTerminalId = "VQT00001";
inline constexpr std::string_view kShopMerchantId = "VQM000000001";

// Account group items the terminal reports for a card it "read".
inline constexpr std::string_view kShopCardLast4 = "1111";
inline constexpr std::string_view kShopEntryMode = "0";
inline constexpr std::string_view kShopExpiry = "1230";
inline constexpr std::string_view kShopCardCode = "01";  // VISA

// The additional item that carries a signature with a payment reply.
inline constexpr std::string_view kSignDataKey = "SIGNDATA=";

// An amount of the protocol: 1 to 12 decimal digits; nullopt for anything else.
std::optional<std::uint64_t> parseAmount(std::string_view text);

// `value` in decimal with zeros in front up to `width` digits.
std::string zeroPadded(std::uint64_t value, std::size_t width);

// The local time as yyyyMMddHHmmss.
std::string shopTimestamp();

// A drawn signature as the terminal's point list: "x,y" elements each ended by "^", a
// pen-up marker "0,65535^" after every stroke.
std::string drawnSignature();

// The last four characters of `account`, or kShopCardLast4 when it has fewer.
std::string lastFour(std::string_view account);

}  // namespace velquin::sim
