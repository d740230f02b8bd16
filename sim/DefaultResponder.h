#pragma once

// The terminal that answers every request well: what `velquin-sim` runs and what a
// Terminal does for every request that has no script.

#include <string>
#include <vector>

#include "sim/Request.h"
#include "sim/Session.h"

namespace velquin::sim {

// The reply body for `request`: its command raised by one, "1.40", "000000", "OK", then
// the family's fields (payment replies carry host, transaction type, amount, account and
// trace groups shaped like the terminal's; other families only the four common fields).
std::string defaultReplyBody(const Request& request);

// The fields after the result text for reply command `reply` ("T01", ...).
std::vector<std::string> defaultReplyFields(const std::string& reply, const Request& request);

// A request with a wrong LRC or a malformed command is answered with NAK alone; any other
// with ACK, the default reply (resent after NAK, up to three sendings) and EOT.
void defaultResponder(const Request& request, Session& session);

}  // namespace velquin::sim
