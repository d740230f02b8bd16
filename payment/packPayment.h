#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velquin/PaymentRequest.h"

namespace velquin {

// Packs a payment request (credit, debit, EBT, gift, loyalty, cash or check) into its one
// frame.
class packPayment {
  public:
    // Appends the request's frame (wire bytes: STX, Windows-1252 body, ETX, LRC) to buf and
    // returns 0. On failure appends nothing, writes one error record and returns
    // -998 (request is null), -1002 (TenderType or TransType still -1), -1001 (the tender
    // has no command) or -1000 (the transaction type has no code), checked in this order.
    // Nothing else is checked: missing texts and items become empty items, and a malformed
    // ExtData leaves every item from it empty (one error record per item read) while the
    // pack succeeds. Keeps no state between calls, so calls on several threads are safe.
    // detail, when given, receives on failure the field at fault and the form it takes.
    static int32_t pack(const PaymentRequest* request, std::vector<std::string>& buf,
                        std::string* detail = nullptr);
};

}  // namespace velquin
