#include "platform/Files.h"

#include "platform/WindowsApi.h"
// windows.h first: io.h's declarations need its types.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

// Descriptors stay the C runtime's integers (UniqueFd, the log's kept file, the journal's
// session hold them as on POSIX); every call below works on the Win32 handle behind one
// (_get_osfhandle), so the runtime's text mode and its own append emulation never apply.
// Files are opened by CreateFileW rather than _wopen because only CreateFileW lets other
// openers delete or rename a file that is open (FILE_SHARE_DELETE), as POSIX does: the
// journal and the settings are replaced by rename while open, and old log files removed.

namespace velquin::platform {

namespace {

// The errno value that tells callers what a Win32 error means; EIO for the rest.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
            return EACCES;
        case ERROR_PRIVILEGE_NOT_HELD:
            return EPERM;
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING:
            return EWOULDBLOCK;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return EOPNOTSUPP;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        default:
            return EIO;
    }
}

int lastErrno() {
    return errnoOf(::GetLastError());
}

// -1 with errno set, for the calls that return a count or a descriptor.
int failWith(int error) {
    errno = error;
    return -1;
}

// path (UTF-8) as the wide text the Win32 calls take; EILSEQ for bytes that are no UTF-8.
int widePath(const std::string& path, std::wstring& out) {
    out.clear();
    if (path.empty()) return 0;
    if (path.size() > static_cast<size_t>(INT_MAX)) return ENAMETOOLONG;
    const int size = static_cast<int>(path.size());
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (n <= 0) return EILSEQ;
    out.resize(static_cast<size_t>(n));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, out.data(), n);
    return 0;
}

// name as a full path (GetFullPathNameW); false with the Win32 error set.
bool fullPath(const std::wstring& name, std::wstring& out) {
    out.assign(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n =
            ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
        if (n == 0) return false;
        if (n < out.size()) {
            out.resize(n);
            return true;
        }
        out.assign(n + 1, L'\0');  // n counts the NUL when the buffer was short
    }
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}

// Whether name reaches a device rather than a file: a reserved name ("COM1", "NUL",
// "CON", also as "dir\NUL.txt"), which the full path shows as "\\.\NUL", or a path into
// the device namespace itself. Such a name is never opened where a file is meant.
bool isDeviceName(const std::wstring& name) {
    std::wstring full;
    if (name.empty() || !fullPath(name, full)) return false;
    const std::wstring_view path(full);
    if (path.starts_with(L"\\\\.\\")) return true;
    // "\\?\" passes a path on unparsed: only a drive ("\\?\C:") or a share ("\\?\UNC\")
    // is a file system.
    if (path.starts_with(L"\\\\?\\")) {
        const std::wstring_view rest = path.substr(4);
        const bool drive = rest.size() >= 2 && rest[1] == L':';
        return !drive && !rest.starts_with(L"UNC\\");
    }
    return false;
}

// The errno for a name CreateFileW did not find: ENOTDIR, as POSIX says, when a folder
// part of it is a file ("settings.ini\x"), else ENOENT.
int notFound(const std::wstring& name) {
    for (size_t end = name.find_last_of(L"/\\"); end != std::wstring::npos && end > 0;
         end = name.find_last_of(L"/\\", end - 1)) {
        const DWORD attributes = ::GetFileAttributesW(name.substr(0, end).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ENOENT : ENOTDIR;
    }
    return ENOENT;
}

// The errno of the failed CreateFileW on name.
int openErrno(const std::wstring& name) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) return notFound(name);
    return errnoOf(error);
}

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// FileRenameInfoEx, which the SDK headers name only when built for Windows 10 1809 and
// later; its number is fixed.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Largest count one ReadFile or WriteFile is given.
constexpr size_t kMaxTransfer = 1u << 30;

DWORD transferSize(size_t size) {
    return static_cast<DWORD>(std::min(size, kMaxTransfer));
}

OVERLAPPED at(int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return where;
}

// The one byte the advisory lock takes, far beyond any data: Windows locks are
// mandatory, so a lock on the data itself would make the unlocked writes of other
// writers (the log's kept files) fail while it is held.
constexpr int64_t kLockOffset = int64_t{1} << 62;

// 100-nanosecond ticks since 1601 as time since 1970.
FileTime timeOf(uint64_t ticks) {
    constexpr int64_t kTicksTo1970 = 116444736000000000;
    constexpr int64_t kTicksPerSecond = 10000000;
    const int64_t since1970 = static_cast<int64_t>(ticks) - kTicksTo1970;
    int64_t sec = since1970 / kTicksPerSecond;
    int64_t rest = since1970 % kTicksPerSecond;
    if (rest < 0) {
        --sec;
        rest += kTicksPerSecond;
    }
    return {sec, rest * 100};
}

FileTime timeOf(const FILETIME& t) {
    return timeOf((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// What the handle is open on. reparseIsLink: the handle was opened on a reparse point
// itself (not following it), which then counts as a link; a file reached through one
// keeps the attribute and is what it is.
int infoOf(HANDLE h, FileInfo& info, bool reparseIsLink) {
    info = FileInfo{};
    const DWORD kind = ::GetFileType(h);
    if (kind != FILE_TYPE_DISK) {
        if (kind == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return lastErrno();
        info.type = FileType::Other;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION about{};
    if (!::GetFileInformationByHandle(h, &about)) return lastErrno();
    const DWORD attributes = about.dwFileAttributes;
    if (reparseIsLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        info.type = FileType::Link;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        info.type = FileType::Directory;
    } else {
        info.type = FileType::Regular;
    }
    if (info.type == FileType::Directory) {
        info.mode = 0755;
    } else {
        info.mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    }
    info.links = about.nNumberOfLinks;
    // A removed file that is still open somewhere keeps its name until the last handle
    // closes (before POSIX deletion, and under wine); it has no name left that leads to it,
    // as a removed file on POSIX has no link.
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending)
        info.links = 0;
    info.size = static_cast<int64_t>((static_cast<uint64_t>(about.nFileSizeHigh) << 32) |
                                     about.nFileSizeLow);
    info.id = {about.dwVolumeSerialNumber,
               (static_cast<uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow};
    info.modified = timeOf(about.ftLastWriteTime);
    // The change time (content or attributes) where the file system keeps one.
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
        info.changed = timeOf(static_cast<uint64_t>(basic.ChangeTime.QuadPart));
    } else {
        info.changed = info.modified;
    }
    return 0;
}

// Renames the file source to fullTarget, replacing a file there even while it is open, as
// POSIX does (Windows 10 1809 and later, NTFS); the Win32 error, ERROR_INVALID_PARAMETER
// and the like where the system or file system cannot.
DWORD posixRename(const std::wstring& source, const std::wstring& fullTarget) {
    HANDLE h = ::CreateFileW(source.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    const size_t nameBytes = fullTarget.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, fullTarget.data(), nameBytes);
    const bool renamed = ::SetFileInformationByHandle(h, kFileRenameInfoEx, rename,
                                                      static_cast<DWORD>(buffer.size()));
    const DWORD error = renamed ? NO_ERROR : ::GetLastError();
    ::CloseHandle(h);
    return error;
}

}  // namespace

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

size_t lastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

bool isAbsolute(std::string_view path) {
    if (!path.empty() && isSeparator(path.front())) return true;
    return path.size() >= 3 && path[1] == ':' && isSeparator(path[2]) &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

size_t maxPathLength() {
    // The wide calls take 32767 characters only with the "\\?\" form or where the program
    // declares itself long-path aware, which a library cannot do for its caller.
    return MAX_PATH;
}

int openFile(const std::string& path, unsigned flags, unsigned /*mode*/) {
    // The rights a new file gets come from its folder: there is no mode to give it.
    std::wstring name;
    if (int error = widePath(path, name)) return failWith(error);
    if (isDeviceName(name)) return failWith(EINVAL);
    DWORD access = FILE_READ_ATTRIBUTES;
    if ((flags & kRead) || !(flags & kWrite)) access |= GENERIC_READ;
    if (flags & kWrite) {
        // Append rights without write rights: the system puts each write at the end of the
        // file, whole, also between the writes of other processes. Read rights too, which
        // a lock needs.
        access |= (flags & kAppend) ? (FILE_APPEND_DATA | FILE_READ_DATA) : GENERIC_WRITE;
    }
    DWORD disposition = OPEN_EXISTING;
    if (flags & kCreate) disposition = (flags & kExclusive) ? CREATE_NEW : OPEN_ALWAYS;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (flags & kNoFollow) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    // Not inheritable: no security attributes ask for it.
    HANDLE h =
        ::CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failWith(openErrno(name));
    int refused = 0;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        refused = EINVAL;  // a device or pipe where a file was meant
    } else if (flags & kNoFollow) {
        BY_HANDLE_FILE_INFORMATION about{};
        if (::GetFileInformationByHandle(h, &about) &&
            (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            refused = ELOOP;  // the name is a link: never written through
        }
    }
    if (refused != 0) {
        ::CloseHandle(h);
        return failWith(refused);
    }
    const int fd =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(h),
                          (flags & kWrite) ? ((flags & kAppend) ? _O_APPEND : 0) : _O_RDONLY);
    if (fd < 0) {
        ::CloseHandle(h);
        return failWith(EMFILE);
    }
    return fd;
}

int openNameless(const std::string& /*folder*/, unsigned /*mode*/) {
    return failWith(EOPNOTSUPP);  // Windows files always have a name
}

int nameNameless(int /*fd*/, const std::string& /*name*/) {
    return EOPNOTSUPP;
}

int closeFile(int fd) {
    return ::_close(fd) == 0 ? 0 : errno;
}

std::ptrdiff_t readSome(int fd, char* buffer, size_t size) {
    DWORD got = 0;
    if (!::ReadFile(handleOf(fd), buffer, transferSize(size), &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
        return failWith(errnoOf(error));
    }
    return got;
}

std::ptrdiff_t writeSome(int fd, const char* data, size_t size) {
    DWORD put = 0;
    if (!::WriteFile(handleOf(fd), data, transferSize(size), &put, nullptr))
        return failWith(lastErrno());
    return put;
}

std::ptrdiff_t readAt(int fd, char* buffer, size_t size, int64_t offset) {
    // A positional read moves the file position too, which no caller relies on.
    OVERLAPPED where = at(offset);
    DWORD got = 0;
    if (!::ReadFile(handleOf(fd), buffer, transferSize(size), &got, &where)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        return failWith(errnoOf(error));
    }
    return got;
}

std::ptrdiff_t writeAt(int fd, const char* data, size_t size, int64_t offset) {
    OVERLAPPED where = at(offset);
    DWORD put = 0;
    if (!::WriteFile(handleOf(fd), data, transferSize(size), &put, &where))
        return failWith(lastErrno());
    return put;
}

int truncateFile(int fd, int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &end, sizeof end)
               ? 0
               : lastErrno();
}

int syncFile(int fd) {
    return ::FlushFileBuffers(handleOf(fd)) ? 0 : lastErrno();
}

int syncFolder(const std::string& /*folder*/) {
    return 0;  // the file system's own journal keeps the names of a folder
}

int lockFile(int fd) {
    OVERLAPPED where = at(kLockOffset);
    if (::LockFileEx(handleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &where))
        return 0;
    return lastErrno();
}

void unlockFile(int fd) {
    OVERLAPPED where = at(kLockOffset);
    ::UnlockFileEx(handleOf(fd), 0, 1, 0, &where);
}

int pathInfo(const std::string& path, FileInfo& info, bool followLinks) {
    info = FileInfo{};
    std::wstring name;
    if (int error = widePath(path, name)) return error;
    if (isDeviceName(name)) {
        info.type = FileType::Other;
        return 0;
    }
    // Attribute rights only, and backup semantics, which folders need to be opened at all.
    DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS;
    if (!followLinks) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) return openErrno(name);
    const int error = infoOf(h, info, !followLinks);
    ::CloseHandle(h);
    if (error == 0 && info.links == 0 && info.type != FileType::Other) {
        info = FileInfo{};
        return ENOENT;  // removed: the name goes with the last handle
    }
    return error;
}

int fileInfo(int fd, FileInfo& info) {
    HANDLE h = handleOf(fd);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    return infoOf(h, info, false);
}

int renameOver(const std::string& from, const std::string& to) {
    std::wstring source, target, fullSource, fullTarget;
    if (int error = widePath(from, source)) return error;
    if (int error = widePath(to, target)) return error;
    if (!fullPath(source, fullSource) || !fullPath(target, fullTarget)) return lastErrno();
    if (isDeviceName(target)) return EINVAL;
    // A folder is never replaced by a file, as rename refuses on POSIX (ReplaceFileW would).
    FileInfo existing;
    const int lookedAt = pathInfo(to, existing, false);
    if (lookedAt == 0 && existing.type == FileType::Directory) return EISDIR;
    // MoveFileExW cannot replace a file that is open, even by a holder that shares delete
    // rights, and the journal is replaced while its session holds it. The rename with
    // POSIX semantics can, in one step; where the system or file system has none (before
    // Windows 10 1809, FAT, wine) ReplaceFileW can; MoveFileExW is left for a name that
    // is not taken yet.
    DWORD error = posixRename(source, fullTarget);
    if (error == NO_ERROR) return 0;
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_FUNCTION && error != ERROR_INVALID_LEVEL) {
        return errnoOf(error);
    }
    if (lookedAt == ENOENT) {
        return ::MoveFileExW(source.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : lastErrno();
    }
    if (::ReplaceFileW(fullTarget.c_str(), fullSource.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr))
        return 0;
    error = ::GetLastError();
    // Nothing was changed when the replacement could not be moved in.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
        error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        return EACCES;
    return errnoOf(error);
}

int removeFile(const std::string& path) {
    std::wstring name;
    if (int error = widePath(path, name)) return error;
    return ::DeleteFileW(name.c_str()) ? 0 : lastErrno();
}

int checkWritable(const std::string& path) {
    std::wstring name;
    if (int error = widePath(path, name)) return error;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastErrno();
    return (attributes & FILE_ATTRIBUTE_READONLY) ? EACCES : 0;
}

int setMode(int /*fd*/, unsigned /*mode*/) {
    return 0;
}

int copyOwner(int /*fd*/, const FileInfo& /*like*/) {
    return 0;
}

bool ownsFile(const FileInfo& /*info*/) {
    return true;
}

}  // namespace velquin::platform
