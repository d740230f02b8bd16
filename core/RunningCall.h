#pragma once

// Names of the call that holds a Velquin object (or a C API client), for the refusal of a
// second call while it runs: "payment SALE", "manage GETVAR", "RecoverTransactions".

#include <string>
#include <string_view>

#include "velquin/BatchRequest.h"
#include "velquin/ManageRequest.h"
#include "velquin/PaymentRequest.h"
#include "velquin/ReportRequest.h"

namespace velquin {

// The family and the name of the request's TransType (its number when it has no name).
std::string callName(const PaymentRequest& request);
std::string callName(const ManageRequest& request);
std::string callName(const BatchRequest& request);
std::string callName(const ReportRequest& request);

// The Detail of a call refused because `running` holds the object.
std::string inProgressDetail(std::string_view running);
// The same refusal as one line, "TRANSACTION IN PROGRESS: ...", for calls that report an
// error text rather than a result.
std::string inProgressError(std::string_view running);

}  // namespace velquin
