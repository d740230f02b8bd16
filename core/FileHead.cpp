#include "core/FileHead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "core/ReadFull.h"
#include "core/UniqueFd.h"

namespace velquin {

namespace {

// First read size for a file whose size is not yet known to be larger.
constexpr size_t kFirstRead = 64 * 1024;

int typeError(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return kNotRegular;
    return 0;
}

}  // namespace

int readFileHead(const std::string& path, size_t limit, FileHead& head) {
    head = FileHead{};
    if (path.find('\0') != std::string::npos) return ENOENT;
    // A FIFO would block the open and a device could react to it, so the type is checked
    // before opening, and again on what was opened (O_NONBLOCK keeps a FIFO swapped in
    // meanwhile from blocking).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (int error = typeError(st)) return error;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return errno;
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (int error = typeError(st)) return error;
    head.mode = static_cast<unsigned>(st.st_mode & 07777);
    head.version = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                   std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) +
                   "." + std::to_string(st.st_ctim.tv_nsec);
    // One byte beyond the limit tells whether the file is larger. The buffer starts at the
    // size the file has now and grows only while the file keeps giving bytes (it may grow
    // while being read), so a high limit costs nothing for a small file.
    const size_t wanted = limit == SIZE_MAX ? limit : limit + 1;
    std::string buffer;
    size_t got = 0;
    size_t capacity = std::min(wanted, std::max(kFirstRead, static_cast<size_t>(st.st_size) + 1));
    for (;;) {
        buffer.resize(capacity);
        const ssize_t n = readFull(fd.get(), buffer.data() + got, capacity - got);
        if (n < 0) return errno;
        got += static_cast<size_t>(n);
        if (got < capacity || capacity == wanted) break;
        capacity = std::min(wanted, capacity * 2);
    }
    head.truncated = got > limit;
    buffer.resize(std::min(got, limit));
    head.bytes = std::move(buffer);
    return 0;
}

}  // namespace velquin
