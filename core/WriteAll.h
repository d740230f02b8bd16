#pragma once

#include <string_view>

namespace velquin {

// Writes all of bytes to fd, going on after short writes and signals; false, with errno of
// the failed write, when a write failed.
bool writeAll(int fd, std::string_view bytes);

}  // namespace velquin
