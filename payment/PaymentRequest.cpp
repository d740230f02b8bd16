#include "velquin/PaymentRequest.h"

#include "core/common.h"

namespace velquin {

// Both selectors count from 0, as the packer reads them.
int32_t PaymentRequest::ParseTenderType(const std::string& type) {
    return common::positionOf(common::slTrend, type, 0);
}

int32_t PaymentRequest::ParseTransType(const std::string& type) {
    return common::positionOf(common::slTrans, type, 0);
}

}  // namespace velquin
