#pragma once

#include <cstdint>
#include <string>

#include "velquin/export.h"

namespace velquin {

// One of the terminal's six reports: local totals, one stored transaction (local detail),
// failed transactions, the host report, the history and the store-and-forward summary.
// Plain data without validation: the packer checks only TransType, an out-of-range selector
// or a missing text simply leaves its field empty, and texts go to the terminal exactly as
// written. The library never changes a request, so one object may be reused. Not
// synchronised: do not write it while it is packed.
struct VELQUIN_EXPORT ReportRequest {
    int32_t TransType = -1;    // the report: 1 "LOCALTOTALREPORT" .. 6 "SAFSUMMARYREPORT"
    int32_t EDCType = -1;      // tender: 0 "ALL" .. 7 "CASH"; also the tender of local totals
                               // when the reply names none
    int32_t CardType = -1;     // card brand: 1 "VISA" .. 16 "WRIGHTEXPRESS", 17 "OTHER"
    int32_t PaymentType = -1;  // transaction type: 0 "UNKNOWN" .. 45 "REENTER"
    std::string RecordNum;     // record number of the stored transaction to report
    std::string RefNum;        // reference number of the transaction to report
    std::string AuthCode;      // approval code of the transaction to report
    std::string ECRRefNum;     // the register's reference number of the transaction
    std::string SAFIndicator;  // sent with the SAF summary report, unchanged
    std::string ExtData;       // XML fragment of extra items ("MM_ID", "MM_Name")

    // Name lookups: the name's position in its table plus the property's base, blanks around
    // the name and the entries trimmed, case-sensitive; -1 for an unknown name. They change
    // no request: the caller assigns the result.
    static int32_t ParseTransType(const std::string& type);    // "HOSTREPORT" -> 4
    static int32_t ParseEDCType(const std::string& type);      // "EBT" -> 4
    static int32_t ParseCardType(const std::string& type);     // "OTHER" -> 17
    static int32_t ParsePaymentType(const std::string& type);  // "VOID" -> 4
};

}  // namespace velquin
