#include "core/ReadFull.h"

#include <cerrno>

#include "platform/Files.h"

namespace velquin {

std::ptrdiff_t readFull(int fd, char* buf, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        const std::ptrdiff_t n = platform::readSome(fd, buf + filled, size - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(filled);
}

}  // namespace velquin
