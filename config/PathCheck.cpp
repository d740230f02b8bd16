#include "config/PathCheck.h"

#include <cerrno>

#include "platform/Files.h"

namespace velquin {

namespace {

// Named probes tried before the folder is given up as not writable: "1", "1_2", "1_3"...
constexpr int kProbeNames = 1000;

std::string probeName(const std::string& folder, int attempt) {
    std::string name = folder;
    if (!platform::isSeparator(name.back())) name.push_back('/');
    name += attempt == 1 ? std::string("1") : "1_" + std::to_string(attempt);
    return name;
}

// Whether a file can be created in folder. A nameless file (see openNameless) answers that without
// a name ever appearing in the folder, so even a crash leaves nothing behind. Only where the
// file system has no nameless files is a named probe file created (exclusively, so an
// existing file is never opened, truncated or deleted) and removed again.
bool canCreateFileIn(const std::string& folder) {
    using namespace platform;
    const int anonymous = openNameless(folder, 0600);
    if (anonymous >= 0) return closeFile(anonymous) == 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    for (int attempt = 1; attempt <= kProbeNames; ++attempt) {
        const std::string name = probeName(folder, attempt);
        const int fd = openFile(name, kWrite | kCreate | kExclusive);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool closed = closeFile(fd) == 0;
        const bool removed = removeFile(name) == 0;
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
    if (folder.find('\0') != std::string::npos || folder.size() >= platform::maxPathLength()) {
        return FolderCheck::Invalid;
    }
    platform::FileInfo info;
    if (int error = platform::pathInfo(folder, info)) {
        return error == ENAMETOOLONG ? FolderCheck::Invalid : FolderCheck::Missing;
    }
    if (info.type != platform::FileType::Directory) return FolderCheck::Missing;
    return canCreateFileIn(folder) ? FolderCheck::Usable : FolderCheck::NotWritable;
}

}  // namespace velquin
