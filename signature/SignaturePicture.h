#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "signature/Raster.h"

namespace velquin::sigpic {

// Signature text: elements ended by "^" (text after the last "^" is not used), each
// "X,Y" with two decimal int32 values (optional sign, blanks, tabs and line ends around
// them). Y 65535 is a pen-up marker that ends a stroke (its X is not used); every other
// element is a point in pixels, X right, Y down. A leading UTF-8 byte order mark is skipped.
//
// Picture: true colour, opaque white, points black, a 10-pixel margin on every side,
// width maxX - minX + 1 + 20 and height maxY - minY + 1 + 20; only when the text holds a
// pen-up marker are neighbouring points joined by 2-pixel black lines (Raster::drawLine).
// Drawing and encoding are our own code and stb's, compiled in, so a signature gives the
// same file bytes on every platform.

inline constexpr int32_t kMargin = 10;
inline constexpr int32_t kPenUpY = 65535;
inline constexpr int kPenWidth = 2;
inline constexpr int kJpegQuality = 90;
// Neither side of a picture may exceed this: a terminal's text could otherwise make the
// library allocate gigabytes (10 000 x 10 000 is already 400 MB of pixels).
inline constexpr int64_t kMaxSide = 10000;
// The largest signature file ConvertSigToPic reads. A terminal's signature arrives in one
// frame of at most 1 MiB; the rest is room for files made by hand.
inline constexpr size_t kMaxSignatureFileBytes = size_t{16} << 20;

// Results of a conversion (those of ManageRequest::ConvertSigToPic).
inline constexpr int32_t SIG_OK = 0;
inline constexpr int32_t SIG_NO_SIGPATH = -1;  // the signature path is empty
inline constexpr int32_t SIG_NO_OUTFILE = -2;  // the output path is empty
inline constexpr int32_t SIG_OPEN_ERROR = -1;  // the signature file cannot be read, or is too large
inline constexpr int32_t SIG_BAD_FORMAT = -3;  // the type names no format
inline constexpr int32_t SIG_NO_ELEMENT = -4;  // the text holds no "^" at all
inline constexpr int32_t SIG_TOO_LARGE = -5;   // a side beyond kMaxSide, or no memory
inline constexpr int32_t SIG_WRITE_ERROR = -6;  // encoding or writing the file failed

// One element, parsed.
struct Element {
    enum class Kind { Point, PenUp, Bad };
    Kind kind = Kind::Bad;
    int32_t x = 0;
    int32_t y = 0;
    bool hasY = false;         // y parsed (also true for a Bad element with a bad X)
    const char* problem = "";  // why a Bad element does not parse
};

// Parses one element (the text between two "^"). Never fails: a text that is not
// "X,Y" gives Kind::Bad with its reason. Values beyond int32 do not parse.
Element parseElement(std::string_view text);

// Calls fn(index, text) for every used element of a signature text, in order. Returns the
// number of used elements.
size_t forEachElement(std::string_view text,
                      const std::function<void(size_t, std::string_view)>& fn);

// The error record text for a Bad element: names the element (shortened when long) and
// the reason.
std::string describe(std::string_view elementText, const Element& element);

// Range of the collected values and whether a pen-up marker was seen (the first pass).
struct Bounds {
    size_t elements = 0;  // used elements
    bool penUp = false;
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    int64_t width() const { return maxX - minX + 1 + 2 * kMargin; }
    int64_t height() const { return maxY - minY + 1 + 2 * kMargin; }
};

// Receives the text of every error record a pass produces.
using ProblemSink = std::function<void(const std::string&)>;

// First pass: the bounds of the points (values of unparsable X kept when their Y parsed;
// (0, 0) when no X parsed at all). Reports each Bad element to sink.
Bounds measure(std::string_view text, const ProblemSink& sink);

using Picture = std::optional<Raster>;

// All passes: measures, creates the picture, sets the points and draws the strokes.
// Returns SIG_OK with picture set, SIG_NO_ELEMENT, or SIG_TOO_LARGE (reason in detail).
// Pure apart from memory: no file, no log; every problem goes to sink.
int32_t drawSignature(std::string_view text, Picture& picture, const ProblemSink& sink,
                      std::string& detail);

enum class Format { BMP, ICO, JPEG, PNG };

// The format a conversion type names: ASCII lower case, not trimmed; "" is BMP.
std::optional<Format> formatOf(std::string_view type);

// The file bytes of picture in format: PNG 8-bit RGBA, BMP 24-bit, JPEG at kJpegQuality,
// ICO one 32-bit PNG entry. Takes the picture (BMP reuses its memory). false when the
// encoder fails.
bool encode(Raster picture, Format format, std::string& bytes);

// The ICO container around one PNG image of width x height pixels (sizes of 256 and more
// are written as 0, as the format says for 256).
std::string icoContainer(std::string_view png, int32_t width, int32_t height);

// The conversion behind ConvertSigToPic, on a signature text already read: draws, encodes
// and writes outfile through a temporary file and a rename (nothing written on failure).
// Writes error records (source "ManageRequest", function
// "Velquin::ManageRequest::ConvertSigToPic") and returns one of the SIG_ results.
// Used as well where a signature has just been saved from a payment reply.
int32_t convertSignatureText(const std::string& points, const std::string& type,
                             const std::string& outfile);

}  // namespace velquin::sigpic
