#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// File access of the settings engine: reading the head of a file and replacing a file's
// whole content so that a failure at any step leaves the previous content in place.
namespace velquin::ini {

struct FileHead {
    bool truncated = false;  // the file holds more than the bytes read
    unsigned mode = 0;       // permission bits of the file
    std::string bytes;       // its first bytes, as stored
};

// Reads up to limit bytes of path into head. Returns 0, or the errno of the failure:
// ENOENT when there is no such file, EISDIR when path is a folder.
int readHead(const std::string& path, size_t limit, FileHead& head);

// The file a rewrite replaces: path itself, or the file a symbolic link at path points
// to (so the link stays a link).
std::string replacementTarget(const std::string& path);

struct ReplaceResult {
    enum Stage { Done, OpenFailed, WriteFailed };
    Stage stage = Done;
    int error = 0;  // errno of the failed step
};

// Writes bytes to a new temporary file in target's folder, flushes it to disk and renames
// it over target. mode gives the permission bits to keep; without it the file gets 0644
// (the umask applies). On failure the temporary file is removed and target is untouched.
// Safe to call from several threads (temporary names are unique per call).
ReplaceResult replaceFile(const std::string& target, std::string_view bytes,
                          std::optional<unsigned> mode);

}  // namespace velquin::ini
