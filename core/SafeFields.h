#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velquin {

// The allow-list of the fail-closed card-number rule (maskCardNumbers in core/CardMask.h):
// reply data is searched for card numbers everywhere but in the fields the protocol fills
// with long numbers that are not card numbers. Every name is a response property, an
// ExtData element or the element an additional key becomes, as the reply tables name
// them; a test checks that each one is in a table.
//
//   references   RefNum, ECRRefNum, BatchFailedRefNum
//   traces       HostTraceNum
//   batches      BatchNum
//   times        Timestamp, SettlementDate
//   identities   TID, MID (terminal and merchant), SN (terminal serial), KSN (key serial)
//   tokens       Token (stands for the card number; callers keep it for later sales)
//   files        SigFileName (the library names a signature file by time and reference)
std::span<const std::string_view> safeFieldNames();
// Whether name (exact, case included) is on the allow-list.
bool isSafeFieldName(std::string_view name);

// How the fail-closed rule sees an item of a reply field (the field's text between FS,
// split at US).
enum class ReplyItem {
    Unsafe,  // searched for card numbers
    Safe,    // every reply-table row it feeds is on the allow-list
    Keyed,   // an item of the additional group, "KEY=value": the key decides
};

// Item `item` (from 0) of field `field` (from 0, the command code) of a reply whose command
// code is `command` ("T01", "A31", "B01", "R03"), from the family's placement and mapping
// tables. A command, field or item the tables do not know is Unsafe.
ReplyItem replyItemKind(std::string_view command, int64_t field, int64_t item);

// Whether the value of additional item `key` in a reply of `command` is safe: the element
// the family makes of the key is on the allow-list.
bool isSafeReplyKey(std::string_view command, std::string_view key);

}  // namespace velquin
