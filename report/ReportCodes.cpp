#include "core/Parse.h"
#include "core/common.h"
#include "report/ReportLog.h"
#include "report/unpackReport.h"

namespace velquin {

// Tender names and codes are the short tender list's (common::slTrend_x and
// common::slEDCzor2drovo_X), compared exactly: the terminal sends them as fixed codes.
int32_t unpackReport::getEdcInt(std::string_view name) {
    for (size_t i = 0; i < common::slTrend_x.size(); ++i)
        if (common::slTrend_x[i] == name) return static_cast<int32_t>(i);
    return -1;
}

std::string unpackReport::edczor2drovo(std::string_view code) {
    for (size_t i = 0; i < common::slEDCzor2drovo_X.size(); ++i)
        if (common::slEDCzor2drovo_X[i] == code) return std::string(common::slTrend_x[i]);
    return "";
}

std::string unpackReport::paymenttypezor2drovo(std::string_view code) {
    std::optional<int32_t> number = parseInt32(code);
    if (!number) {
        reportUnpackError(__LINE__, "unpack report,format error " + describeNoInteger(code),
                          "Velquin::unpackReport::paymenttypezor2drovo");
        return "";
    }
    if (*number == 99) return "REVERSAL";
    return std::string(trim(common::nameAt(common::slPayment, *number)));
}

}  // namespace velquin
