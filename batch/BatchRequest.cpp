#include "velquin/BatchRequest.h"

#include "core/common.h"

namespace velquin {

// TransType and CardType count from 1, EDCType and PaymentType from 0, as the packer reads
// them.
int32_t BatchRequest::ParseTransType(const std::string& type) {
    return common::positionOf(common::slBatchTrans, type, 1);
}

int32_t BatchRequest::ParseEDCType(const std::string& type) {
    return common::positionOf(common::slTrend_x, type, 0);
}

int32_t BatchRequest::ParseCardType(const std::string& type) {
    return common::positionOf(common::slCardType, type, 1);
}

int32_t BatchRequest::ParsePaymentType(const std::string& type) {
    return common::positionOf(common::slTrans, type, 0);
}

}  // namespace velquin
