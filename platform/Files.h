#pragma once

// The file system as the library uses it, the same on every system it runs on: files are
// integer descriptors (core/UniqueFd owns one), always binary and never inherited by a
// child process; paths are UTF-8. Every function that can fail reports an errno value
// (0 for success, or -1 with errno set where a count or descriptor is returned), also on
// Windows, where the Win32 error is mapped to the errno value that means the same, so
// that callers compare with ENOENT or EEXIST and print through std::generic_category()
// alike on both. FilesPosix.cpp and FilesWin.cpp implement it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velquin::platform {

// --- Paths ---

// Whether c separates folders in a path: "/", and on Windows also "\".
bool isSeparator(char c);
// Where the last separator of path is; npos when it has none.
size_t lastSeparator(std::string_view path);
// Whether path names the same file whatever the working folder is ("/x"; on Windows also
// "\x", "C:\x", "C:/x" and "\\server\share").
bool isAbsolute(std::string_view path);
// The longest path the system's calls take.
size_t maxPathLength();

// --- Opening ---

// How openFile opens a file; kRead | kWrite for both.
enum OpenFlag : unsigned {
    kRead = 1u << 0,
    kWrite = 1u << 1,
    kAppend = 1u << 2,     // every write goes to the end of the file, whole
    kCreate = 1u << 3,     // made (with mode) when missing
    kExclusive = 1u << 4,  // with kCreate: fails with EEXIST when anything has the name
    kNoFollow = 1u << 5,   // a symbolic link or other reparse point as the name: ELOOP
    kNoBlock = 1u << 6,    // a FIFO or terminal must not block the open nor become ours
};

// Opens path; the descriptor, or -1 with errno. On Windows a device name ("COM1", "NUL",
// "\\.\...") is never opened (EINVAL), and what turns out to be no file on a disk is
// closed again (EINVAL), so a device never acts on an open meant for a file.
int openFile(const std::string& path, unsigned flags, unsigned mode = 0644);
// A file without a name in folder ("" for the working folder) for writing, where the
// file system has such files (Linux' O_TMPFILE); -1 with EOPNOTSUPP, EISDIR or EINVAL
// where it has not, which callers take as "use a named file".
int openNameless(const std::string& folder, unsigned mode);
// Gives a file from openNameless the name `name`; 0 or the errno (EEXIST when taken).
int nameNameless(int fd, const std::string& name);
// Closes fd; 0 or the errno of the failed close.
int closeFile(int fd);

// --- Reading and writing ---

// One read or write of at most size bytes: the count (0 at the end of the file), or -1
// with errno. The At forms use the offset given and leave the file position alone.
std::ptrdiff_t readSome(int fd, char* buffer, size_t size);
std::ptrdiff_t writeSome(int fd, const char* data, size_t size);
std::ptrdiff_t readAt(int fd, char* buffer, size_t size, int64_t offset);
std::ptrdiff_t writeAt(int fd, const char* data, size_t size, int64_t offset);
// Cuts or extends the file to size bytes; 0 or the errno.
int truncateFile(int fd, int64_t size);
// Makes what was written to fd durable; 0 or the errno.
int syncFile(int fd);
// Makes the names in folder ("" for the working folder) durable, after a file was made or
// renamed in it; 0 or the errno. On Windows the file system's journal and the rename's
// write-through do that already.
int syncFolder(const std::string& folder);

// --- Locks ---

// The exclusive lock on the file fd is open on, advisory (it keeps out only others who
// lock) and without waiting: 0, EWOULDBLOCK when another descriptor holds it (in this
// process or another), or another errno when the file cannot be locked at all. Closing
// the descriptor releases it.
int lockFile(int fd);
void unlockFile(int fd);

// --- What a file is ---

enum class FileType { Regular, Directory, Link, Other };  // Other: a FIFO, device, socket

// Which file a name leads to: the same two numbers are the same file.
struct FileId {
    uint64_t device = 0;  // the device (POSIX) or volume serial number (Windows)
    uint64_t index = 0;   // the inode (POSIX) or file index (Windows)
    bool operator==(const FileId&) const = default;
};

// A file time in seconds and nanoseconds since 1970 (UTC).
struct FileTime {
    int64_t sec = 0;
    int64_t nsec = 0;
    bool operator==(const FileTime&) const = default;
};

struct FileInfo {
    FileType type = FileType::Other;
    unsigned mode = 0;   // permission bits (07777); on Windows 0444 when read-only, else 0644
    uint64_t links = 0;  // names of the file (hard links)
    int64_t size = 0;
    FileId id;
    FileTime modified;   // the content's last change
    FileTime changed;    // the last change of content or attributes
    uint32_t owner = 0;  // user and group ids (POSIX; 0 on Windows)
    uint32_t group = 0;
};

// What path names, following a symbolic link there (or, with followLinks false, saying
// Link for it); 0 or the errno (ENOENT when nothing has the name). Never opens a device:
// on Windows a device name is Other without being opened.
int pathInfo(const std::string& path, FileInfo& info, bool followLinks = true);
// What fd is open on; 0 or the errno.
int fileInfo(int fd, FileInfo& info);

// --- Changing names, modes and owners ---

// Renames from to to, replacing a file that has that name, in one step; 0 or the errno.
int renameOver(const std::string& from, const std::string& to);
// Removes the file path (not a folder); 0 or the errno.
int removeFile(const std::string& path);
// Whether this process may write into the existing file path as opening it would check
// (effective ids; on Windows the read-only attribute); 0 or the errno (EACCES).
int checkWritable(const std::string& path);
// Sets the permission bits of fd's file; 0 or the errno. Windows keeps the rights the
// folder gives a new file: nothing is done there.
int setMode(int fd, unsigned mode);
// Gives fd's file the owner and group of `like` where they are not this process'; 0 or
// the errno (EPERM when the process may not). Nothing to do on Windows.
int copyOwner(int fd, const FileInfo& like);
// Whether this process owns the file `info` describes or may act for any owner (root);
// always so on Windows, where the rights come from the folder.
bool ownsFile(const FileInfo& info);

}  // namespace velquin::platform
