/*
 * Repeats read until the buffer is full, the input ends or a read fails.
 */
#include "core/ReadFull.h"

#include <unistd.h>

#include <cerrno>

namespace velquin {

ssize_t readFull(int fd, char* buf, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        ssize_t n = ::read(fd, buf + filled, size - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes already placed in buf are then not counted for the caller.
            return -1;
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

}  // namespace velquin
