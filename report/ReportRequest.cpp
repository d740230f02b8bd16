#include "velquin/ReportRequest.h"

#include "core/common.h"

namespace velquin {

// TransType and CardType count from 1, EDCType and PaymentType from 0, as the packer reads
// them.
int32_t ReportRequest::ParseTransType(const std::string& type) {
    return common::positionOf(common::slReportTrans, type, 1);
}

int32_t ReportRequest::ParseEDCType(const std::string& type) {
    return common::positionOf(common::slTrend_x, type, 0);
}

int32_t ReportRequest::ParseCardType(const std::string& type) {
    return common::positionOf(common::slCardType, type, 1);
}

int32_t ReportRequest::ParsePaymentType(const std::string& type) {
    return common::positionOf(common::slTrans, type, 0);
}

}  // namespace velquin
