/*
 * Loops over POSIX write until the view of remaining bytes is empty.
 */
#include "core/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace velquin {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal came before anything was written, so the same bytes go again.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace velquin
