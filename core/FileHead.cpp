#include "core/FileHead.h"

#include <algorithm>
#include <cstdint>

#include "core/ReadFull.h"
#include "core/UniqueFd.h"
#include "platform/Files.h"

namespace velquin {

namespace {

// First read size for a file whose size is not yet known to be larger.
constexpr size_t kFirstRead = 64 * 1024;

int typeError(const platform::FileInfo& info) {
    if (info.type == platform::FileType::Directory) return EISDIR;
    if (info.type != platform::FileType::Regular) return kNotRegular;
    return 0;
}

std::string timeText(const platform::FileTime& t) {
    return std::to_string(t.sec) + "." + std::to_string(t.nsec);
}

}  // namespace

int readFileHead(const std::string& path, size_t limit, FileHead& head) {
    head = FileHead{};
    if (path.find('\0') != std::string::npos) return ENOENT;
    // A FIFO would block the open and a device could react to it, so the type is checked
    // before opening, and again on what was opened (O_NONBLOCK keeps a FIFO swapped in
    // meanwhile from blocking).
    platform::FileInfo info;
    if (int error = platform::pathInfo(path, info)) return error;
    if (int error = typeError(info)) return error;
    UniqueFd fd(platform::openFile(path, platform::kRead | platform::kNoBlock));
    if (fd.get() < 0) return errno;
    if (int error = platform::fileInfo(fd.get(), info)) return error;
    if (int error = typeError(info)) return error;
    head.mode = info.mode;
    head.version = std::to_string(info.id.device) + ":" + std::to_string(info.id.index) + ":" +
                   std::to_string(info.size) + ":" + timeText(info.modified) + ":" +
                   timeText(info.changed);
    // One byte beyond the limit tells whether the file is larger. The buffer starts at the
    // size the file has now and grows only while the file keeps giving bytes (it may grow
    // while being read), so a high limit costs nothing for a small file.
    const size_t wanted = limit == SIZE_MAX ? limit : limit + 1;
    std::string buffer;
    size_t got = 0;
    size_t capacity = std::min(wanted, std::max(kFirstRead, static_cast<size_t>(info.size) + 1));
    for (;;) {
        buffer.resize(capacity);
        const std::ptrdiff_t n = readFull(fd.get(), buffer.data() + got, capacity - got);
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
