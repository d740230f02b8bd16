#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velquin {

// Writes one error record of the report unpacking through a writer of its own (source
// "unpackReport"; function "Velquin::unpackReport::unpack" unless given).
void reportUnpackError(int32_t line, std::string_view message,
                       std::string_view function = "Velquin::unpackReport::unpack");

// Why text is no 32-bit decimal integer, for the records of the code conversions.
std::string describeNoInteger(std::string_view text);

}  // namespace velquin
