#include "config/PathCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace velquin {

namespace {

// Named probes tried before the folder is given up as not writable: "1", "1_2", "1_3"...
constexpr int kProbeNames = 1000;

std::string probeName(const std::string& folder, int attempt) {
    std::string name = folder;
    if (name.back() != '/') name.push_back('/');
    name += attempt == 1 ? std::string("1") : "1_" + std::to_string(attempt);
    return name;
}

// Whether a file can be created in folder. A nameless file (O_TMPFILE) answers that without
// a name ever appearing in the folder, so even a crash leaves nothing behind. Only where the
// file system has no nameless files is a named probe file created (exclusively, so an
// existing file is never opened, truncated or deleted) and removed again.
bool canCreateFileIn(const std::string& folder) {
    const int anonymous = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (anonymous >= 0) return ::close(anonymous) == 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    for (int attempt = 1; attempt <= kProbeNames; ++attempt) {
        const std::string name = probeName(folder, attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool closed = ::close(fd) == 0;
        const bool removed = ::unlink(name.c_str()) == 0;
        return closed && removed;
    }
    return false;
}

}  // namespace

FolderCheck checkFolder(const std::string& path, std::string* normalized) {
    std::string folder = path;
    // A bare drive ("C:") names its root folder.
    if (!folder.empty() && folder.back() == ':') folder.push_back('\\');
    if (normalized) *normalized = folder;

    if (folder.empty()) return FolderCheck::Usable;
    if (folder.find('\0') != std::string::npos || folder.size() >= PATH_MAX) {
        return FolderCheck::Invalid;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return errno == ENAMETOOLONG ? FolderCheck::Invalid : FolderCheck::Missing;
    }
    if (!S_ISDIR(st.st_mode)) return FolderCheck::Missing;
    return canCreateFileIn(folder) ? FolderCheck::Usable : FolderCheck::NotWritable;
}

}  // namespace velquin
