/*
 * Carries out the file operations of platform/Files.h with POSIX and Linux system calls, keeping
 * no state between calls. Results leave in two forms: calls giving a descriptor or count return -1
 * and leave the reason in errno, while the rest return the errno value itself. Only openFile and
 * lockFile repeat a call that a signal interrupted; elsewhere EINTR reaches the caller.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace velquin::platform {

namespace {

// Takes the system call's result directly, since any call made in between could overwrite errno.
int errnoOr0(int rc) {
    return rc == 0 ? 0 : errno;
}

FileType typeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileType::Regular;
    if (S_ISDIR(mode)) return FileType::Directory;
    if (S_ISLNK(mode)) return FileType::Link;
    return FileType::Other;
}

void fill(const struct stat& st, FileInfo& info) {
    info.type = typeOf(st.st_mode);
    // The mask drops the file type bits: 0100644 becomes 0644.
    info.mode = static_cast<unsigned>(st.st_mode & 07777);
    info.links = static_cast<uint64_t>(st.st_nlink);
    info.size = static_cast<int64_t>(st.st_size);
    info.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    info.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    info.changed = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    info.owner = st.st_uid;
    info.group = st.st_gid;
}

// The pointer may lead into folder's own text, so it is good only while folder lives unchanged. An
// empty path would make open fail with ENOENT, hence ".".
const char* folderName(const std::string& folder) {
    return folder.empty() ? "." : folder.c_str();
}

}  // namespace

bool isSeparator(char c) {
    return c == '/';
}

size_t lastSeparator(std::string_view path) {
    return path.rfind('/');
}

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

size_t maxPathLength() {
    // PATH_MAX counts the closing NUL, so a limit of 4096 leaves 4095 bytes for the path itself.
    return PATH_MAX;
}

int openFile(const std::string& path, unsigned flags, unsigned mode) {
    int how = O_CLOEXEC;
    if ((flags & kRead) && (flags & kWrite)) {
        how |= O_RDWR;
    } else if (flags & kWrite) {
        how |= O_WRONLY;
    } else {
        // Also taken when neither kRead nor kWrite is given.
        how |= O_RDONLY;
    }
    if (flags & kAppend) how |= O_APPEND;
    if (flags & kCreate) how |= O_CREAT;
    if (flags & kExclusive) how |= O_EXCL;
    if (flags & kNoFollow) how |= O_NOFOLLOW;
    if (flags & kNoBlock) how |= O_NONBLOCK | O_NOCTTY;
    int fd;
    do {
        fd = ::open(path.c_str(), how, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openNameless(const std::string& folder, unsigned mode) {
    // O_EXCL must stay out: with O_TMPFILE it would forbid naming the file later, and nameNameless
    // would fail.
    return ::open(folderName(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
}

int nameNameless(int fd, const std::string& name) {
    // The file is reached through /proc; without /proc this fails and a named file is used.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is a symbolic link, so without AT_SYMLINK_FOLLOW the link itself would be
    // the source, not the open file.
    return errnoOr0(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW));
}

int closeFile(int fd) {
    return errnoOr0(::close(fd));
}

std::ptrdiff_t readSome(int fd, char* buffer, size_t size) {
    return ::read(fd, buffer, size);
}

std::ptrdiff_t writeSome(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}

std::ptrdiff_t readAt(int fd, char* buffer, size_t size, int64_t offset) {
    return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

std::ptrdiff_t writeAt(int fd, const char* data, size_t size, int64_t offset) {
    return ::pwrite(fd, data, size, static_cast<off_t>(offset));
}

int truncateFile(int fd, int64_t size) {
    return errnoOr0(::ftruncate(fd, static_cast<off_t>(size)));
}

int syncFile(int fd) {
    return errnoOr0(::fsync(fd));
}

int syncFolder(const std::string& folder) {
    const int fd = ::open(folderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Kept before the close, which may change errno.
    const int error = errnoOr0(::fsync(fd));
    ::close(fd);
    return error;
}

int lockFile(int fd) {
    int rc;
    do {
        // flock ties the lock to the open file, not the process: a second open conflicts even
        // here, while a dup of fd shares the lock.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return errnoOr0(rc);
}

void unlockFile(int fd) {
    ::flock(fd, LOCK_UN);
}

int pathInfo(const std::string& path, FileInfo& info, bool followLinks) {
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    // On failure info keeps what it held before.
    if (rc != 0) return errno;
    fill(st, info);
    return 0;
}

int fileInfo(int fd, FileInfo& info) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    fill(st, info);
    return 0;
}

int renameOver(const std::string& from, const std::string& to) {
    return errnoOr0(::rename(from.c_str(), to.c_str()));
}

int removeFile(const std::string& path) {
    return errnoOr0(::unlink(path.c_str()));
}

int checkWritable(const std::string& path) {
    // Without AT_EACCESS the real ids would be checked, which differ from the effective ones in a
    // set-user-ID program.
    return errnoOr0(::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS));
}

int setMode(int fd, unsigned mode) {
    return errnoOr0(::fchmod(fd, static_cast<mode_t>(mode)));
}

int copyOwner(int fd, const FileInfo& like) {
    if (like.owner == ::geteuid() && like.group == ::getegid()) return 0;
    // A change of owner can clear the set-user-ID and set-group-ID bits, so a setMode that gives
    // them must come afterwards.
    return errnoOr0(::fchown(fd, like.owner, like.group));
}

bool ownsFile(const FileInfo& info) {
    return info.owner == ::geteuid() || ::geteuid() == 0;
}

}  // namespace velquin::platform
