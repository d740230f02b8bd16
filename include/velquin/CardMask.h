#pragma once

#include "velquin/BatchResponse.h"
#include "velquin/ManageResponse.h"
#include "velquin/PaymentResponse.h"
#include "velquin/ProcessTransResult.h"
#include "velquin/ReportResponse.h"
#include "velquin/export.h"

namespace velquin {

// The card data of a response masked as the log masks it in the reply frames, one "*" per
// character: account numbers keep their last four characters; expiry dates, PIN blocks, EMV
// data, typed text and the data part of tracks become "*" (in ExtData, the elements ExpDate,
// NewAccountNo, ORIGPAN and ORIGEXPIRYDATE). Then, failing closed, every run of 13 to 19
// digits that passes the Luhn check keeps only its last four digits in every other
// property and ExtData element, but those the protocol fills with long numbers that are no
// card numbers (RefNum, ECRRefNum, BatchFailedRefNum, HostTraceNum, BatchNum, Timestamp,
// SettlementDate, TID, MID, SN, KSN, Token, SigFileName; docs/logging.md). For showing a
// reply where card data must not appear; the responses Velquin gives keep what the terminal
// sent.
VELQUIN_EXPORT void maskCardData(PaymentResponse& response);
VELQUIN_EXPORT void maskCardData(ManageResponse& response);
VELQUIN_EXPORT void maskCardData(ReportResponse& response);
VELQUIN_EXPORT void maskCardData(BatchResponse& response);
// The result's texts (Msg, Detail) with the same fail-closed rule; ECRRefNum is kept.
VELQUIN_EXPORT void maskCardData(ProcessTransResult& result);

}  // namespace velquin
