#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/FileHead.h"

// File access of the settings engine: replacing a file's whole content so that a failure at
// any step leaves the previous content in place. Settings files are read through
// readFileHead (core/FileHead.h); a rewrite refuses a file that is not a regular one with the
// same kNotRegular.
namespace velquin::ini {

// The file a rewrite replaces: path itself, or the file a symbolic link at path points
// to (so the link stays a link).
std::string replacementTarget(const std::string& path);

struct ReplaceResult {
    enum Stage { Done, OpenFailed, WriteFailed };
    Stage stage = Done;
    int error = 0;  // errno of the failed step
};

// Replaces target's content with bytes, all at once: the bytes go to a new file in target's
// folder (nameless until complete where the file system allows O_TMPFILE), are flushed to
// disk and renamed over target. mode gives the permission bits to keep; without it a new
// file gets 0644 (the umask applies); an existing file keeps its owner. On failure target is
// untouched and no temporary file stays (except one a process killed in the instant between
// naming and renaming leaves, see removeLeftovers).
//
// Where replacing cannot work but writing into the file can, target is rewritten in place
// instead (rewriteInPlace): when it has further hard links, when its owner cannot be given
// to a new file, and when the new file or the rename fails with EACCES, EPERM, EBUSY, EXDEV
// or EROFS (a folder the process may not write, a bind-mounted file). In place keeps owner,
// mode and links but is not atomic: a crash in the middle can leave a mix of old and new.
// Safe to call from several threads (temporary names are unique per call).
//
// InPlace::Never forbids that fallback, for files whose readers must never see a mix of
// old and new text (the transaction journal): where only writing in place would work,
// the call fails instead (EMLINK for a file with further hard links) and target stays.
enum class InPlace { Allowed, Never };
ReplaceResult replaceFile(const std::string& target, std::string_view bytes,
                          std::optional<unsigned> mode, InPlace inPlace = InPlace::Allowed);

// Removes the temporary files of earlier replacements of target that processes which no
// longer exist left in its folder. Reads the whole folder, so the settings files call it
// before each save and the signature pictures (folders of many files) do not.
void removeLeftovers(const std::string& target);

// Writes bytes over the existing regular file target (not through a symbolic link) and cuts
// it to their length, a shorter text being padded with line ends until the cut.
ReplaceResult rewriteInPlace(const std::string& target, std::string_view bytes);

}  // namespace velquin::ini
