#include "payment/packPayment.h"

#include "core/Log.h"

namespace velquin {

// Placeholder: this family's commands are not built yet, so packing refuses with "no
// command for the operation" rather than sending something made up.
int32_t packPayment::pack(const PaymentRequest*, std::vector<std::string>&) {
    Log log;
    log.writeLog(LOG_ERROR, "packPayment", __LINE__, "Velquin::packPayment::pack",
                 "packPayment,commands not available in this build");
    return -1000;
}

}  // namespace velquin
