#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velquin::sigfile {

// Signature files: a signature the terminal returned is kept as a text file of its own in a
// signature folder. The base name of the file may come from the terminal, so it is reduced to
// one harmless file-name component, and files are created exclusively: an existing file is
// never written over, a taken name gets "_0", "_1", ... appended instead.

// Result when the folder or the file cannot be made.
inline constexpr int32_t kBadFolder = -995;
// The folder used for an empty path, relative to the working directory.
inline constexpr std::string_view kDefaultFolder = "img/receipt";
// Longest base name kept; room stays for an ending, a picture suffix and temporary names.
inline constexpr size_t kMaxBaseName = 100;
// Endings tried after the bare name: "_0" to "_999".
inline constexpr int32_t kMaxEndings = 1000;
// Further names tried when those are all taken: "_" + local time + "_" + 8 random hex digits.
inline constexpr int32_t kUniqueAttempts = 16;

// name reduced to one file-name component: ASCII letters, digits, "-", "_" and "." kept,
// every other byte (separators, NUL, controls, non-ASCII) becomes "_", leading dots are
// dropped, at most kMaxBaseName bytes; "signature" when nothing is left.
std::string safeBaseName(std::string_view name);

// Receives each error record: the source line and the text.
using Recorder = std::function<void(int32_t line, const std::string& text)>;

struct Stored {
    int32_t result = 0;        // 0, or kBadFolder
    std::string filePath;      // the file written; "" when none was written
    std::string reportedName;  // the name to report (see storeSignature); "" on failure
};

// Writes signature (UTF-8, no byte order mark) to a new file named safeBaseName(baseName) in
// path, or in kDefaultFolder when path is "" (creating "img" and "img/receipt" as needed).
// A name counts as taken when the file exists, or when companionSuffix is not "" and the
// file name followed by it exists (so a picture written beside the file cannot replace
// another file); taken names get "_0" ... "_999" appended, then an ending of the time and a
// random number. The reported name is the file's relative path for the default folder, its
// bare name otherwise. Failures give kBadFolder with the record "The sig save path invalid"
// and no name (reportedName ""), so no earlier signature is ever reported as this one's: a
// folder that does not exist or cannot be made, a file that cannot be created or written,
// or every name tried taken. A partly written file is removed. Safe to call from several
// threads and processes.
Stored storeSignature(const std::string& path, std::string_view baseName,
                      std::string_view signature, std::string_view companionSuffix,
                      const Recorder& record);

}  // namespace velquin::sigfile
