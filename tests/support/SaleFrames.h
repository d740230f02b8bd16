#pragma once

// The frames of one credit sale as the link tests play it: the request, the accepted reply
// and a status report of the card wait, so the tests of the stream and the serial link share
// one exchange.

#include <string>

#include "support/Frames.h"

namespace velquin::test {

inline const std::string kEot = "\x04";

inline const std::string kSaleRequest = frameOf(
    "0\x1cT00\x1c"
    "1.40\x1c"
    "01\x1c"
    "100");
// The accepted reply's body, and the reply frame that carries it.
inline const std::string kSaleBody =
    "T01\x1c"
    "1.40\x1c"
    "000000\x1cOK";
inline const std::string kSaleReply = frameOf("0\x1c" + kSaleBody);
// A status report whose fifth field is 7.
inline const std::string kStatusReport = frameOf(
    "0\x1c"
    "A35\x1c"
    "1.40\x1c"
    "000000\x1cWAITING\x1c"
    "7");

}  // namespace velquin::test
