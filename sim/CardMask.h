#pragma once

// Hides card data before a frame is shown to a person (the tool's --verbose output), so
// account numbers, expiry dates and CVVs never reach a console or its scroll-back in the
// clear. The Recorder keeps the exact bytes; only printing goes through this.

#include <string>
#include <string_view>

namespace velquin::sim {

// `frameBytes` with card items masked by '*': in payment requests "T00" to "T08" the
// account group's account (all but its last four characters), expiry date and CVV; in
// "T12" the check account (all but the last four); anywhere the values of "ORIGPAN="
// (all but the last four) and "ORIGEXPIRYDATE=". Anything that is no frame is returned
// unchanged.
std::string maskCardData(std::string_view frameBytes);

}  // namespace velquin::sim
