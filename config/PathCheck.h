#pragma once

#include <string>

namespace velquin {

// The folder check shared by the log settings, the log writer and the signature folder.
enum class FolderCheck {
    Usable,       // "" or an existing folder where a file can be created
    Invalid,      // cannot be a folder name
    Missing,      // no such folder
    NotWritable,  // exists, but the probe file could not be created and removed
};

// Checks path; normalized receives the path as it is to be used (a bare drive "C:" gets
// "\" appended). The writability probe leaves no name in the folder (a nameless file
// where the file system has them) and never touches an existing file.
FolderCheck checkFolder(const std::string& path, std::string* normalized = nullptr);

}  // namespace velquin
