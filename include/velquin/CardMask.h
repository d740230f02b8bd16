#pragma once

#include "velquin/BatchResponse.h"
#include "velquin/ManageResponse.h"
#include "velquin/PaymentResponse.h"
#include "velquin/ReportResponse.h"
#include "velquin/export.h"

namespace velquin {

// The card data of a response masked as the log masks it in the reply frames, one "*" per
// character: account numbers keep their last four characters; expiry dates, PIN blocks, EMV
// data, typed text and the data part of tracks become "*" (in ExtData, the elements ExpDate
// and NewAccountNo). For showing a reply where card data must not appear. A batch response
// holds no card data.
VELQUIN_EXPORT void maskCardData(PaymentResponse& response);
VELQUIN_EXPORT void maskCardData(ManageResponse& response);
VELQUIN_EXPORT void maskCardData(ReportResponse& response);
inline void maskCardData(BatchResponse&) {}

}  // namespace velquin
