#include "signature/SignatureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velquin::sigfile {

namespace {

constexpr std::string_view kInvalid = "The sig save path invalid";

bool isKept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates folder unless it is there already; true when it is a folder afterwards.
bool makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return isFolder(folder);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string safeBaseName(std::string_view name) {
    std::string out;
    for (char ch : name) {
        if (out.size() >= kMaxBaseName) break;
        if (out.empty() && ch == '.') continue;  // no hidden files, no "." or ".."
        out += isKept(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return out.empty() ? "signature" : out;
}

Stored storeSignature(const std::string& path, std::string_view baseName,
                      std::string_view signature, std::string_view companionSuffix,
                      const Recorder& record) {
    const std::string base = safeBaseName(baseName);
    Stored stored;
    auto fail = [&](int32_t line, std::string reported) {
        record(line, std::string(kInvalid));
        stored.result = kBadFolder;
        stored.filePath.clear();
        stored.reportedName = std::move(reported);
        return stored;
    };

    std::string folder;
    if (path.empty()) {
        folder = std::string(kDefaultFolder);
        const std::string parent = folder.substr(0, folder.find('/'));
        if (!makeFolder(parent) || !makeFolder(folder)) return fail(__LINE__, base);
    } else {
        if (!isFolder(path)) return fail(__LINE__, base);
        folder = path;
    }
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";

    std::string name;
    std::string file;
    for (int32_t ending = -1; ending < kMaxEndings; ++ending) {
        name = ending < 0 ? base : base + "_" + std::to_string(ending);
        file = prefix + name;
        if (!companionSuffix.empty() && exists(file + std::string(companionSuffix))) continue;
        // O_EXCL: never over an existing file, nor through a symbolic link.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail(__LINE__, file);
        }
        bool written = writeAll(fd, signature);
        if (::close(fd) != 0) written = false;
        if (!written) {
            ::unlink(file.c_str());  // ours, created above: no half signature stays behind
            return fail(__LINE__, file);
        }
        stored.filePath = file;
        stored.reportedName = path.empty() ? file : name;
        return stored;
    }
    return fail(__LINE__, file);
}

}  // namespace velquin::sigfile
