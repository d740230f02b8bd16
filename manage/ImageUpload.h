#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::imageupload {

// "UPDATEIMAGE" sends a local file to the terminal in pieces, one frame per piece. Every
// piece is exactly the piece size long (the last one zero-padded) and travels base64-encoded.

// Piece size of the links that carry frames as they are.
inline constexpr size_t kPieceSize = 3000;
// Piece size of the links whose frames travel base64-encoded inside a URL (HTTP, HTTPS; the
// link table, core/LinkTable.h, says which link takes which).
inline constexpr size_t kUrlPieceSize = 1000;

// The largest image file sent (a full-screen picture of a terminal is far smaller).
inline constexpr size_t kMaxImageBytes = size_t{16} << 20;  // kImageForm says it

// Standard base64 (RFC 4648 alphabet and "=" padding, no line breaks).
std::string base64(std::string_view bytes);

// Reads the regular file imagePath in pieces of pieceSize bytes and appends each piece,
// zero-padded to pieceSize and base64-encoded, to packs. Results: 0 (an empty file appends
// nothing), -1 the file cannot be opened or read, is no regular file or is larger
// than kMaxImageBytes, -2 imagePath is "".
// On failure packs is left as it was. Each failure writes an error record saying why, and
// puts into *problem (when given) what is wrong with imagePath ("is empty", "is \"x\", which
// ...", the wording of core/InputDetail.h).
int32_t readImageToArray(const std::string& imagePath, size_t pieceSize,
                         std::vector<std::string>& packs, std::string* problem = nullptr);

// The form an ImagePath takes, for the Detail of an upload with nothing to send.
inline constexpr std::string_view kImageForm =
    "a regular file of 1 byte to 16 MiB, the image to upload";

// The frame tails of the pieces: FS, offset (i * offsetStep), FS, data, FS, "1" while more
// pieces follow and "0" for the last.
std::vector<std::string> uploadTails(const std::vector<std::string>& packs, size_t offsetStep);

}  // namespace velquin::imageupload
