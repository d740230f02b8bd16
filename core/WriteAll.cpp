/*
 * Repeats partial writes until the whole view is out.
 */
#include "core/WriteAll.h"

#include <cerrno>

#include "platform/Files.h"

namespace velquin {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::ptrdiff_t n = platform::writeSome(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // Nothing was taken from bytes yet, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace velquin
