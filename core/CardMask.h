#pragma once

#include <string>
#include <string_view>

#include "velquin/BatchResponse.h"
#include "velquin/ManageResponse.h"
#include "velquin/PaymentResponse.h"
#include "velquin/ReportResponse.h"

namespace velquin {

// The masked forms of card data, one "*" per character (of UTF-8 text), shared by the log
// and by every tool that shows replies, so card data looks the same wherever it appears.

// All but the last four characters as "*"; a text of four characters or fewer unchanged.
std::string lastFourShown(std::string_view text);
// Every character as "*".
std::string noneShown(std::string_view text);
// Track data: before the first separator the account number (lastFourShown), the separator
// and everything after it hidden; a track without the separator hidden whole.
std::string trackShown(std::string_view text, char separator);

// The card data of a response masked as the log masks it in the reply frames: account
// numbers keep their last four characters; expiry dates, PIN blocks, EMV data, typed text
// and the data part of tracks become "*" (in ExtData, the elements ExpDate and
// NewAccountNo). A batch response holds no card data.
void maskCardData(PaymentResponse& response);
void maskCardData(ManageResponse& response);
void maskCardData(ReportResponse& response);
inline void maskCardData(BatchResponse&) {}

}  // namespace velquin
