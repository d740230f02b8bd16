#pragma once

// What one record of the terminal's local detail report (R03) proves about a journaled
// payment. A record settles the payment only when it is exactly one record, names the
// payment's ECRRefNum, is of its transaction type and tender and carries a matching amount;
// anything else leaves it Unknown with the reason in words.

#include <string>

#include "journal/JournalRecord.h"
#include "velquin/Recovery.h"
#include "velquin/ReportResponse.h"

namespace velquin::recovery {

// Judges the record of a detail report the terminal answered with success ("000000")
// against the payment's "sent" record: Resolution, Detail and, when it settles, RefNum,
// AuthCode and ApprovedAmount of `out`. A lower approved amount is a partial approval:
// Accepted, and Detail says so.
void judgeRecord(RecoveryResult& out, const JournalRecord& sent, const ReportResponse& report);

}  // namespace velquin::recovery
