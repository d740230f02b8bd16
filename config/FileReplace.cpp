#include "config/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/UniqueFd.h"
#include "core/WriteAll.h"

namespace velquin::ini {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

// Temporary files are named "." + the target's name + ".velquin-" + pid + "-" + n + ".tmp",
// so that a later save can tell a leftover of a crashed process from a save in progress.
constexpr std::string_view kTempInfix = ".velquin-";
constexpr std::string_view kTempSuffix = ".tmp";

std::string baseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryName(const std::string& folder, const std::string& base) {
    static std::atomic<unsigned> counter{0};
    return folder + "." + base + std::string(kTempInfix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + std::string(kTempSuffix);
}

// The pid in a temporary name of ours (".<base>.velquin-<pid>-<n>.tmp", or the
// ".velquin-<pid>-<n>.tmp" of earlier versions); 0 when the name is none of ours.
pid_t ownerOf(std::string_view name, std::string_view base) {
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
    long pid = 0;
    size_t i = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1'000'000'000; ++i)
        pid = pid * 10 + (name[i] - '0');
    if (i == 0 || i >= name.size() || name[i] != '-') return 0;
    return static_cast<pid_t>(pid);
}

// A new file in folder for the replacement text. Where the file system allows it the file
// has no name until it is complete (O_TMPFILE), so a crash while writing leaves nothing;
// otherwise, or when named is set on entry, it is created under a fresh temporary name.
// Returns the descriptor (named tells which kind it is), or -1 with errno.
int createTemporary(const std::string& folder, const std::string& base, std::string& name,
                    bool& named) {
    if (!named) {
        const int anonymous =
            ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (anonymous >= 0) return anonymous;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
        named = true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(folder, base);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives a finished anonymous file its temporary name, right before the rename.
int nameTemporary(int fd, const std::string& folder, const std::string& base, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(folder, base);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST) return errno;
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

void syncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the rename itself has already happened
    ::close(fd);
}

}  // namespace

std::string replacementTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

ReplaceResult rewriteInPlace(const std::string& target, std::string_view bytes) {
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0) return {ReplaceResult::OpenFailed, errno};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return {ReplaceResult::OpenFailed, errno};
    if (!S_ISREG(st.st_mode)) return {ReplaceResult::OpenFailed, kNotRegular};
    // A shorter text is first written padded to the old length with line ends, which a
    // reader takes as empty lines, and cut only afterwards: interrupted in between, the file
    // still means the new settings.
    std::string padded(bytes);
    if (static_cast<off_t>(padded.size()) < st.st_size)
        padded.append(static_cast<size_t>(st.st_size) - padded.size(), '\n');
    size_t done = 0;
    while (done < padded.size()) {
        const ssize_t n = ::pwrite(fd.get(), padded.data() + done, padded.size() - done,
                                   static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return {ReplaceResult::WriteFailed, errno};
        }
        done += static_cast<size_t>(n);
    }
    if (padded.size() != bytes.size()) {
        if (::fsync(fd.get()) != 0) return {ReplaceResult::WriteFailed, errno};
        if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
            return {ReplaceResult::WriteFailed, errno};
    }
    if (::fsync(fd.get()) != 0) return {ReplaceResult::WriteFailed, errno};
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
    retry = false;
    const std::string folder = folderOf(target);
    const std::string base = baseOf(target);
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    auto inPlaceOr = [&](ReplaceResult::Stage stage, int error) {
        if (inPlace == InPlace::Never) return ReplaceResult{stage, error};
        return rewriteInPlace(target, bytes);
    };
    // A new file under the name would split the hard links: the other names would keep
    // the old text.
    if (exists && st.st_nlink > 1) return inPlaceOr(ReplaceResult::OpenFailed, EMLINK);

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
        if (named) ::unlink(temporary.c_str());
        return ReplaceResult{ReplaceResult::WriteFailed, error};
    };
    auto failOrInPlace = [&](int error) {
        fail(error);
        if (exists && inPlaceHelps(error)) return inPlaceOr(ReplaceResult::WriteFailed, error);
        return ReplaceResult{ReplaceResult::WriteFailed, error};
    };
    if (mode && ::fchmod(fd.get(), static_cast<mode_t>(*mode)) != 0) return fail(errno);
    // The file keeps its owner; where the process may not give the new file that owner,
    // only writing into the file itself keeps it.
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
        const int error = errno;
        fail(error);
        return inPlaceOr(ReplaceResult::WriteFailed, error);
    }
    if (!writeAll(fd.get(), bytes)) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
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
    if (::rename(temporary.c_str(), target.c_str()) != 0) return failOrInPlace(errno);
    syncFolder(folder);
    return {};
}

}  // namespace

void removeLeftovers(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string base = baseOf(target);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = ownerOf(entry->d_name, base);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive (or not ours to judge)
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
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
