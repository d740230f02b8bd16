#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "velquin/export.h"

namespace velquin {

// A payment of the journal whose outcome nobody knows (see docs/recovery.md).
struct VELQUIN_EXPORT PendingTransaction {
    std::string JournalId;  // the journal's id of the entry
    std::string Time;       // when it went out, UTC ("2026-12-24T13:11:00.123Z")
    std::string ECRRefNum;  // the cash register reference number that went out
    std::string Link, Address, Command, TenderType, TransType, Amount;
    // "sent": the process ended before the transaction did (no end record);
    // "Unknown": it ended with the outcome Unknown.
    std::string State;
    std::string Detail;  // why the outcome is unknown, when the end record says
};

// What the terminal's local detail report said about a pending payment.
//   Accepted      the terminal holds the payment as approved (RefNum, AuthCode,
//                 ApprovedAmount are its record's);
//   Refused       the terminal holds it as declined;
//   NotProcessed  the terminal has no record with that ECRRefNum, the payment can no longer
//                 be running, and the terminal still holds an earlier payment's record, so
//                 its records reach back: it never took the payment, running it again is
//                 safe;
//   Unknown       the question could not be answered (no link, a report the terminal does
//                 not support, no record but no proof that the terminal's records reach
//                 back, a record that is not this payment's): still pending.
enum class RecoveryResolution : int32_t {
    Unknown = 0,
    Accepted = 1,
    Refused = 2,
    NotProcessed = 3
};

struct VELQUIN_EXPORT RecoveryResult {
    std::string JournalId;
    std::string ECRRefNum;
    RecoveryResolution Resolution = RecoveryResolution::Unknown;
    std::string ResultCode, ResultTxt;  // of the detail report
    std::string RefNum, AuthCode, ApprovedAmount;
    std::string Detail;  // the reason in words
};

// "Unknown", "Accepted", "Refused" or "NotProcessed".
VELQUIN_EXPORT const char* resolutionName(RecoveryResolution resolution);

// A payment of the journal whose result the application has not acknowledged
// (Velquin::AcknowledgeTransaction) as booked: the process may have died before it booked
// it. The members of PendingTransaction, with State "sent" or "Unknown" for an entry still
// pending, "ended" when its end record settled it, "resolved" when a recovery did; and:
struct VELQUIN_EXPORT UnacknowledgedTransaction : PendingTransaction {
    // "Accepted", "Refused" or "NotDelivered" (its end record), "Accepted", "Refused" or
    // "NotProcessed" (a recovery), "Unknown" while it is pending: recover it first.
    std::string Outcome;
    // Of the terminal's reply, or of the record a recovery found.
    std::string ResultCode, RefNum, AuthCode, ApprovedAmount;
};

// An entry as named texts, in the order velquin-cli prints them and its --json and the C
// API give them: JournalId, Time, ECRRefNum, Link, Address, Command, TenderType,
// TransType, Amount, State, Detail for a PendingTransaction, then Outcome, ResultCode,
// RefNum, AuthCode, ApprovedAmount for an UnacknowledgedTransaction; JournalId,
// ECRRefNum, Resolution, ResultCode, ResultTxt, RefNum, AuthCode, ApprovedAmount, Detail
// for a RecoveryResult.
using EntryMembers = std::vector<std::pair<std::string, std::string>>;
VELQUIN_EXPORT EntryMembers entryMembers(const PendingTransaction& entry);
VELQUIN_EXPORT EntryMembers entryMembers(const UnacknowledgedTransaction& entry);
VELQUIN_EXPORT EntryMembers entryMembers(const RecoveryResult& result);
// A JSON array of one object of string members per entry, on one line with its line end.
VELQUIN_EXPORT std::string entriesJson(const std::vector<EntryMembers>& entries);

}  // namespace velquin
