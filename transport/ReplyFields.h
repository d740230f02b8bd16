#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transport/ByteStream.h"
#include "transport/LinkContext.h"

namespace velquin {

// What the links share about a received reply body and a failed stream operation.

// Characters 9 to 14 of a reply body are its result code; "000000" accepts the frame.
bool replyAccepted(std::string_view body);

// The body split at every FS, empty fields kept.
std::vector<std::string_view> splitFields(std::string_view body);

// The text a record gives for a failed stream operation.
std::string streamErrorText(const ByteStream::Result& r);

// A status report "A35": its fifth field becomes the value GetReportedStatus returns.
// Without an integer there the previous report stands (a debug record of function says so).
void takeStatusReport(LinkContext& ctx, const std::vector<std::string_view>& fields,
                      std::string_view function);

}  // namespace velquin
