#include "config/PathCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace velquin {

namespace {

// Probe names tried before the folder is given up as not writable: "1", "1_2", "1_3"...
constexpr int kProbeNames = 1000;

std::string probeName(const std::string& folder, int attempt) {
    std::string name = folder;
    if (name.back() != '/') name.push_back('/');
    name += attempt == 1 ? std::string("1") : "1_" + std::to_string(attempt);
    return name;
}

// Creates and removes an empty file in folder. The file is created exclusively, so an
// existing file is never opened, truncated or deleted.
bool canCreateFileIn(const std::string& folder) {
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
