#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

namespace velquin {

// The one reader of files named from outside (settings files, signature files, images to
// upload, the TLS links' CA file): only regular files are read, never opened in a way that could
// block (a FIFO) or make a device act, and never more than a bound.

struct FileHead {
    bool truncated = false;  // the file holds more than the bytes read
    unsigned mode = 0;       // permission bits of the file
    std::string bytes;       // its first bytes, as stored
    // What tells this version of the file from another: device, inode, size and the
    // modification and change times of what was opened. A cache of what a file says keeps
    // it with what it made.
    std::string version;
};

// What readFileHead reports for a path that is neither a regular file nor a folder (a FIFO,
// a device, a socket): such files are never read.
inline constexpr int kNotRegular = EINVAL;

// Reads up to limit bytes of path into head. Returns 0, or the errno of the failure:
// ENOENT when there is no such file, EISDIR when path is a folder, kNotRegular for any
// other file that is not a regular one, ENOENT for a name holding a NUL byte (it would name
// another file). Memory grows with what the file holds, not with
// limit.
int readFileHead(const std::string& path, size_t limit, FileHead& head);

}  // namespace velquin
