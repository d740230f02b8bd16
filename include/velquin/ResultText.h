#pragma once

#include <string>
#include <string_view>

#include "velquin/BatchResponse.h"
#include "velquin/ManageResponse.h"
#include "velquin/PaymentResponse.h"
#include "velquin/ProcessTransResult.h"
#include "velquin/ReportResponse.h"
#include "velquin/export.h"

namespace velquin {

// A transaction's result and response as text: what velquin-cli prints and the C API gives.
// Pure functions of their arguments, safe from any thread.

// `text` as a JSON string literal, quotes included. Quote, backslash and control characters
// are escaped; valid UTF-8 passes unchanged, and every byte that is not part of a valid UTF-8
// sequence becomes U+FFFD, so the result is always valid JSON whatever the terminal sent.
VELQUIN_EXPORT std::string jsonString(std::string_view text);
// `text` on one line for a readable summary: CR, LF, tab and backslash as \r, \n, \t, \\,
// other control characters as \xNN. Everything else unchanged.
VELQUIN_EXPORT std::string oneLine(std::string_view text);

// "OK", "ERROR" or "TimeOut".
VELQUIN_EXPORT std::string_view codeName(ProcessTransResultCode code);
// "Accepted", "Refused", "NotDelivered" or "Unknown".
VELQUIN_EXPORT std::string_view outcomeName(ProcessTransOutcome outcome);

// The readable summary, one "Name: value" line each: Code, Msg, Outcome, then Detail and
// ECRRefNum when they are not empty, then every property of `response` that holds a
// non-empty text (an unpacked reply sets dozens of empty ones), in the order of
// responseProperties. CR, LF, tab and backslash in a value are written as \r, \n, \t, \\,
// other control characters as \xNN, so every value stays on its line. `response` may be
// null (no response): then only the result lines.
template <class Response>
std::string summaryText(const ProcessTransResult& result, const Response* response);

// One JSON object on one line: "Code", "Msg", "Outcome" and "Detail" always (so a script may
// read them unconditionally), "ECRRefNum" when the result has one, then every property of
// `response` that has a value (the empty text included, so a script sees what the reply
// set), each a JSON string. Bytes that are not valid UTF-8 become U+FFFD, so the text is
// always valid JSON whatever the terminal sent. `response` may be null.
template <class Response>
std::string jsonText(const ProcessTransResult& result, const Response* response);

template <>
VELQUIN_EXPORT std::string summaryText<PaymentResponse>(const ProcessTransResult&,
                                                        const PaymentResponse*);
template <>
VELQUIN_EXPORT std::string summaryText<ManageResponse>(const ProcessTransResult&,
                                                       const ManageResponse*);
template <>
VELQUIN_EXPORT std::string summaryText<BatchResponse>(const ProcessTransResult&,
                                                      const BatchResponse*);
template <>
VELQUIN_EXPORT std::string summaryText<ReportResponse>(const ProcessTransResult&,
                                                       const ReportResponse*);
template <>
VELQUIN_EXPORT std::string jsonText<PaymentResponse>(const ProcessTransResult&,
                                                     const PaymentResponse*);
template <>
VELQUIN_EXPORT std::string jsonText<ManageResponse>(const ProcessTransResult&,
                                                    const ManageResponse*);
template <>
VELQUIN_EXPORT std::string jsonText<BatchResponse>(const ProcessTransResult&, const BatchResponse*);
template <>
VELQUIN_EXPORT std::string jsonText<ReportResponse>(const ProcessTransResult&,
                                                    const ReportResponse*);

}  // namespace velquin
