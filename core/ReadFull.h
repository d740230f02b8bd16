#pragma once

#include <cstddef>

namespace velquin {

// Reads up to size bytes into buf, going on after short reads and signals: fewer only at the
// end of the file. The number read, or -1 with errno of the failed read.
std::ptrdiff_t readFull(int fd, char* buf, size_t size);

}  // namespace velquin
