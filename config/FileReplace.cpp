#include "config/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/UniqueFd.h"
#include "core/WriteAll.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace velquin::ini {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = platform::lastSeparator(path);
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

// Temporary files are named "." + the target's name + ".velquin-" + pid + "-" + n + ".tmp",
// so that a later save can tell a leftover of a crashed process from a save in progress.
constexpr std::string_view kTempInfix = ".velquin-";
constexpr std::string_view kTempSuffix = ".tmp";

std::string baseOf(const std::string& path) {
    const size_t slash = platform::lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryName(const std::string& folder, const std::string& base) {
    static std::atomic<unsigned> counter{0};
    return folder + "." + base + std::string(kTempInfix) + std::to_string(platform::processId()) +
           "-" + std::to_string(counter.fetch_add(1)) + std::string(kTempSuffix);
}

// The pid in a temporary name of ours (".<base>.velquin-<pid>-<n>.tmp", or the
// ".velquin-<pid>-<n>.tmp" of earlier versions); 0 when the name is none of ours.
int64_t ownerOf(std::string_view name, std::string_view base) {
    const std::string current = "." + std::string(base) + std::string(kTempInfix);
    if (name.substr(0, current.size()) == current) {
        name.remove_prefix(current.size());
    } else if (name.substr(0, kTempInfix.size()) == kTempInfix) {
        name.remove_prefix(kTempInfix.size());
    } else {
        return 0;
    }
    if (name.size() < kTempSuffix.size() ||
        name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
        return 0;
    int64_t pid = 0;
    size_t i = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1'000'000'000; ++i)
        pid = pid * 10 + (name[i] - '0');
    if (i == 0 || i >= name.size() || name[i] != '-') return 0;
    return pid;
}

// A new file in folder for the replacement text. Where the file system allows it the file
// has no name until it is complete (openNameless), so a crash while writing leaves nothing;
// otherwise, or when named is set on entry, it is created under a fresh temporary name.
// Returns the descriptor (named tells which kind it is), or -1 with errno.
int createTemporary(const std::string& folder, const std::string& base, std::string& name,
                    bool& named) {
    using namespace platform;
    if (!named) {
        const int anonymous = openNameless(folder, 0644);
        if (anonymous >= 0) return anonymous;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
        named = true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(folder, base);
        const int fd = openFile(name, kWrite | kCreate | kExclusive, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives a finished anonymous file its temporary name, right before the rename.
int nameTemporary(int fd, const std::string& folder, const std::string& base, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(folder, base);
        const int error = platform::nameNameless(fd, name);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// Failures of making or renaming the temporary file after which writing into the file
// itself still works: a folder the process may not write to (but the file it may), a
// read-only folder above a writable file, or a file that is a mount point of its own (a
// bind-mounted configuration file) or on another file system.
bool inPlaceHelps(int error) {
    return error == EACCES || error == EPERM || error == EBUSY || error == EXDEV || error == EROFS;
}

}  // namespace

std::string replacementTarget(const std::string& path) {
    platform::FileInfo info;
    if (platform::pathInfo(path, info, false) != 0 || info.type != platform::FileType::Link)
        return path;
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    return ec ? path : resolved.string();
}

ReplaceResult rewriteInPlace(const std::string& target, std::string_view bytes) {
    using namespace platform;
    UniqueFd fd(openFile(target, kWrite | kNoBlock | kNoFollow));
    if (fd.get() < 0) return {ReplaceResult::OpenFailed, errno};
    FileInfo info;
    if (int error = fileInfo(fd.get(), info)) return {ReplaceResult::OpenFailed, error};
    if (info.type != FileType::Regular) return {ReplaceResult::OpenFailed, kNotRegular};
    // A shorter text is first written padded to the old length with line ends, which a
    // reader takes as empty lines, and cut only afterwards: interrupted in between, the file
    // still means the new settings.
    std::string padded(bytes);
    if (static_cast<int64_t>(padded.size()) < info.size)
        padded.append(static_cast<size_t>(info.size) - padded.size(), '\n');
    size_t done = 0;
    while (done < padded.size()) {
        const std::ptrdiff_t n = writeAt(fd.get(), padded.data() + done, padded.size() - done,
                                         static_cast<int64_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return {ReplaceResult::WriteFailed, errno};
        }
        done += static_cast<size_t>(n);
    }
    if (padded.size() != bytes.size()) {
        if (int error = syncFile(fd.get())) return {ReplaceResult::WriteFailed, error};
        if (int error = truncateFile(fd.get(), static_cast<int64_t>(bytes.size())))
            return {ReplaceResult::WriteFailed, error};
    }
    if (int error = syncFile(fd.get())) return {ReplaceResult::WriteFailed, error};
    if (int error = fd.close()) return {ReplaceResult::WriteFailed, error};
    return {};
}

namespace {

enum class Temporary { Anonymous, Named };

// One attempt at replacing target through a temporary file of the given kind. retry is set
// when the anonymous file could not be given a name (no /proc): the caller then tries a
// named one.
ReplaceResult replaceThrough(Temporary kind, const std::string& target, std::string_view bytes,
                             std::optional<unsigned> mode, InPlace inPlace, bool& retry) {
    using namespace platform;
    retry = false;
    const std::string folder = folderOf(target);
    const std::string base = baseOf(target);
    FileInfo info;
    const bool exists = pathInfo(target, info, false) == 0 && info.type == FileType::Regular;
    auto inPlaceOr = [&](ReplaceResult::Stage stage, int error) {
        if (inPlace == InPlace::Never) return ReplaceResult{stage, error};
        return rewriteInPlace(target, bytes);
    };
    // A new file under the name would split the hard links: the other names would keep
    // the old text.
    if (exists && info.links > 1) return inPlaceOr(ReplaceResult::OpenFailed, EMLINK);

    std::string temporary;
    bool named = kind == Temporary::Named;
    UniqueFd fd(createTemporary(folder, base, temporary, named));
    if (fd.get() < 0) {
        const int error = errno;
        if (exists && inPlaceHelps(error)) return inPlaceOr(ReplaceResult::OpenFailed, error);
        return {ReplaceResult::OpenFailed, error};
    }
    auto fail = [&](int error) {
        if (fd.get() >= 0) fd.close();
        if (named) removeFile(temporary);
        return ReplaceResult{ReplaceResult::WriteFailed, error};
    };
    auto failOrInPlace = [&](int error) {
        fail(error);
        if (exists && inPlaceHelps(error)) return inPlaceOr(ReplaceResult::WriteFailed, error);
        return ReplaceResult{ReplaceResult::WriteFailed, error};
    };
    if (mode) {
        if (int error = setMode(fd.get(), *mode)) return fail(error);
    }
    // The file keeps its owner; where the process may not give the new file that owner,
    // only writing into the file itself keeps it.
    if (exists) {
        if (int error = copyOwner(fd.get(), info)) {
            fail(error);
            return inPlaceOr(ReplaceResult::WriteFailed, error);
        }
    }
    if (!writeAll(fd.get(), bytes)) return fail(errno);
    if (int error = syncFile(fd.get())) return fail(error);
    if (!named) {
        if (int error = nameTemporary(fd.get(), folder, base, temporary)) {
            if (inPlaceHelps(error)) return failOrInPlace(error);
            fail(error);
            retry = true;
            return {ReplaceResult::WriteFailed, error};
        }
        named = true;
    }
    if (int error = fd.close()) return fail(error);
    if (int error = renameOver(temporary, target)) return failOrInPlace(error);
    syncFolder(folder);  // best effort: the rename itself has already happened
    return {};
}

}  // namespace

void removeLeftovers(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string base = baseOf(target);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const int64_t pid = ownerOf(name, base);
        if (pid <= 0 || pid == platform::processId()) continue;
        if (!platform::processGone(pid)) continue;  // alive (or not ours to judge)
        platform::removeFile(folder + name);
    }
}

ReplaceResult replaceFile(const std::string& target, std::string_view bytes,
                          std::optional<unsigned> mode, InPlace inPlace) {
    bool retry = false;
    ReplaceResult result =
        replaceThrough(Temporary::Anonymous, target, bytes, mode, inPlace, retry);
    if (retry) result = replaceThrough(Temporary::Named, target, bytes, mode, inPlace, retry);
    return result;
}

}  // namespace velquin::ini
