/*
 * Turns a signature's text into a picture file: the text is split into elements, measured, drawn
 * onto a white raster, encoded and written out. convertSignatureText runs these steps in order and
 * stops at the first one that fails. drawSignature walks the same text two or three times, parsing
 * each element afresh, because the raster's size and the need for stroke lines are known only
 * after the measuring pass. Elements that do not parse are passed to a sink and left out of the
 * drawing; they do not fail the conversion.
 */
#include "signature/SignaturePicture.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "config/FileReplace.h"
#include "log/Log.h"
#include "signature/RasterEncoders.h"

namespace velquin::sigpic {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t kShownElementBytes = 40;

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

enum class Number { Ok, NotANumber, OutOfRange };

// A decimal int32 with an optional sign, blanks around it allowed.
Number parseInt32(std::string_view text, int32_t& value) {
    // value is assigned only on Ok, so a caller's default stays in place after either failure.
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return Number::NotANumber;
    // Accumulates up to one past the int32 range, so long digit runs cannot overflow.
    constexpr int64_t limit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (char c : s) {
        if (c < '0' || c > '9') return Number::NotANumber;
        // Digits past the limit are still checked, so "99999999999x" is NotANumber rather than
        // OutOfRange.
        if (!tooLarge) {
            magnitude = magnitude * 10 + (c - '0');
            tooLarge = magnitude > limit;
        }
    }
    // The magnitude 2147483648 fits only with a minus sign: "-2147483648" parses, "2147483648" is
    // OutOfRange.
    if (tooLarge || (!negative && magnitude == limit)) return Number::OutOfRange;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return Number::Ok;
}

// Maps signature coordinates to pixels by moving the smallest measured value onto the margin: with
// minX 100, x 100 lands in column 10 and x 105 in column 15. The narrowing to int relies on
// drawSignature having checked the bounds against kMaxSide first.
struct Placement {
    int64_t minX, minY;
    int column(const Element& e) const { return static_cast<int>(e.x - minX + kMargin); }
    int row(const Element& e) const { return static_cast<int>(e.y - minY + kMargin); }
};

void reportBad(std::string_view text, const Element& e, const ProblemSink& sink) {
    if (e.kind == Element::Kind::Bad) sink(describe(text, e));
}

}  // namespace

Element parseElement(std::string_view text) {
    Element e;
    // The split is at the first comma, so "1,2,3" has the Y text "2,3" and is Bad.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        e.problem = "no ',' between X and Y";
        return e;
    }
    // Y is parsed before X because it alone decides a pen-up: "abc,65535" is a valid marker
    // although its X is no number.
    switch (parseInt32(text.substr(comma + 1), e.y)) {
        case Number::NotANumber:
            e.problem = "Y is not a number";
            return e;
        case Number::OutOfRange:
            e.problem = "Y is out of range";
            return e;
        case Number::Ok:
            break;
    }
    e.hasY = true;
    if (e.y == kPenUpY) {
        e.kind = Element::Kind::PenUp;
        return e;
    }
    switch (parseInt32(text.substr(0, comma), e.x)) {
        case Number::NotANumber:
            e.problem = "X is not a number";
            return e;
        case Number::OutOfRange:
            e.problem = "X is out of range";
            return e;
        case Number::Ok:
            break;
    }
    e.kind = Element::Kind::Point;
    return e;
}

size_t forEachElement(std::string_view text,
                      const std::function<void(size_t, std::string_view)>& fn) {
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    size_t index = 0;
    // Only text closed by "^" reaches fn: "1,2^3,4" yields one element, while "^^" yields two
    // empty ones. The views passed to fn point into the caller's text, so they stay usable after
    // fn returns for as long as that text lives.
    for (size_t end = text.find('^'); end != std::string_view::npos; end = text.find('^')) {
        fn(index++, text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return index;
}

std::string describe(std::string_view elementText, const Element& element) {
    std::string_view shown = elementText;
    bool shortened = false;
    if (shown.size() > kShownElementBytes) {
        // shown[cut] is the first byte left out, and it exists because the text is longer than
        // cut. If a two-byte character occupies bytes 39 and 40, cut moves back to 39 and the
        // whole character is dropped.
        size_t cut = kShownElementBytes;
        // Never split a UTF-8 sequence: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut);
        shortened = true;
    }
    std::string out = "bad sig element \"";
    out += shown;
    if (shortened) out += "...";
    out += "\": ";
    out += element.problem;
    return out;
}

Bounds measure(std::string_view text, const ProblemSink& sink) {
    Bounds b;
    // Empty optionals tell "nothing collected yet" from a real 0, which would otherwise pull every
    // range towards the origin.
    std::optional<int64_t> minX, maxX, minY, maxY;
    auto collect = [](std::optional<int64_t>& lo, std::optional<int64_t>& hi, int64_t v) {
        lo = lo ? std::min(*lo, v) : v;
        hi = hi ? std::max(*hi, v) : v;
    };
    b.elements = forEachElement(text, [&](size_t, std::string_view part) {
        const Element e = parseElement(part);
        if (e.kind == Element::Kind::PenUp) {
            b.penUp = true;
            return;
        }
        if (e.hasY) collect(minY, maxY, e.y);  // kept even when X turns out bad
        if (e.kind == Element::Kind::Point) collect(minX, maxX, e.x);
        reportBad(part, e, sink);
    });
    // Y values collected from elements with a bad X still count here: "a,5^" gives the Y range 0
    // to 5, hence a picture 21 wide and 26 high.
    if (!minX) {
        // No point at all: the picture is sized as if every element were (0, 0).
        if (b.elements > 0) {
            collect(minX, maxX, 0);
            collect(minY, maxY, 0);
        } else {
            minX = maxX = minY = maxY = 0;
        }
    }
    // All four hold a value by now: a Point fills both ranges, and the branch above covers the
    // case without one.
    b.minX = *minX;
    b.maxX = *maxX;
    b.minY = *minY;
    b.maxY = *maxY;
    return b;
}

int32_t drawSignature(std::string_view text, Picture& picture, const ProblemSink& sink,
                      std::string& detail) {
    // Cleared first, and set again only at the end, so a failing return leaves the caller with no
    // picture.
    picture.reset();
    const Bounds b = measure(text, sink);
    if (b.elements == 0) {
        detail = "sig file has no element";
        return SIG_NO_ELEMENT;
    }
    // Checked in 64 bits before anything is allocated or narrowed to int, since coordinates at
    // both ends of int32 give a width that int cannot hold. The margins count too, so points may
    // lie at most 9979 apart on either axis.
    if (b.width() > kMaxSide || b.height() > kMaxSide) {
        detail = "sig picture too large: " + std::to_string(b.width()) + " x " +
                 std::to_string(b.height()) + " pixels, at most " + std::to_string(kMaxSide) +
                 " each side";
        return SIG_TOO_LARGE;
    }
    const int width = static_cast<int>(b.width());
    const int height = static_cast<int>(b.height());
    Picture image = Raster::create(width, height, kWhite);
    if (!image) {
        detail = "sig picture cannot be created: " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels";
        return SIG_TOO_LARGE;
    }

    const Placement at{b.minX, b.minY};
    forEachElement(text, [&](size_t, std::string_view part) {
        const Element e = parseElement(part);
        if (e.kind == Element::Kind::Point) image->setPixel(at.column(e), at.row(e), kBlack);
        reportBad(part, e, sink);
    });

    // Lines only for files that mark their strokes; otherwise the dots stay dots.
    if (b.penUp) {
        std::string_view previousText;
        Element previous;
        // Joins each element to the one before it. A Bad element breaks the line and is reported
        // again for each pair it is in, on top of the reports from the two earlier passes: in
        // "1,1^x^2,2^0,65535^" the "x" is reported four times.
        forEachElement(text, [&](size_t index, std::string_view part) {
            const Element current = parseElement(part);
            // The first element has no predecessor; without the index test the default-constructed
            // previous, whose kind is Bad, would be reported as an error.
            if (index > 0 && previous.kind != Element::Kind::PenUp &&
                current.kind != Element::Kind::PenUp) {
                if (previous.kind == Element::Kind::Bad) {
                    reportBad(previousText, previous, sink);
                } else if (current.kind == Element::Kind::Bad) {
                    reportBad(part, current, sink);
                } else {
                    image->drawLine(at.column(previous), at.row(previous), at.column(current),
                                    at.row(current), kPenWidth, kBlack);
                }
            }
            // Pen-ups are remembered as well, which is what separates strokes: in
            // "1,1^3,3^0,65535^5,5^" only the first two points are joined.
            previous = current;
            previousText = part;
        });
    }
    picture = std::move(image);
    return SIG_OK;
}

// Matches whole names only, so "jpeg" and " png" both give nullopt.
std::optional<Format> formatOf(std::string_view type) {
    std::string lower(type);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower.empty() || lower == "bmp") return Format::BMP;
    if (lower == "ico") return Format::ICO;
    if (lower == "jpg") return Format::JPEG;
    if (lower == "png") return Format::PNG;
    return std::nullopt;
}

std::string icoContainer(std::string_view png, int32_t width, int32_t height) {
    std::string out;
    auto u8 = [&](uint32_t v) { out += static_cast<char>(v & 0xFF); };
    // Low byte first, as the ICO format requires: 0x0102 is written as 02 01. u32 builds on this
    // in the same order.
    auto u16 = [&](uint32_t v) { u8(v), u8(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v), u16(v >> 16); };
    auto side = [](int32_t v) { return v >= 256 || v <= 0 ? 0u : static_cast<uint32_t>(v); };
    constexpr uint32_t kHeaderBytes = 6 + 16;
    // ICONDIR: reserved, type 1 (icon), one image.
    u16(0), u16(1), u16(1);
    // ICONDIRENTRY: size, no palette, reserved, one plane, 32 bits, data size and offset.
    u8(side(width)), u8(side(height)), u8(0), u8(0);
    u16(1), u16(32);
    // The image data starts at offset 22, directly after the 6-byte directory and its single
    // 16-byte entry, so nothing may be inserted before the PNG is appended.
    u32(static_cast<uint32_t>(png.size())), u32(kHeaderBytes);
    out += png;
    return out;
}

bool encode(Raster picture, Format format, std::string& bytes) {
    // Read before the switch, because the BMP branch moves the picture away.
    const int width = picture.width(), height = picture.height();
    std::optional<std::string> encoded;
    switch (format) {
        case Format::BMP:
            encoded = encodeBmp(std::move(picture));
            break;
        case Format::JPEG:
            encoded = encodeJpeg(picture, kJpegQuality);
            break;
        case Format::PNG:
        case Format::ICO:
            encoded = encodePng(picture);
            break;
    }
    if (!encoded) return false;
    // An ICO is the PNG encoding wrapped in a container. bytes is assigned only here, so a failed
    // encoding leaves it as it was.
    bytes = format == Format::ICO ? icoContainer(*encoded, width, height) : std::move(*encoded);
    return true;
}

int32_t convertSignatureText(const std::string& points, const std::string& type,
                             const std::string& outfile) {
    std::optional<Log> log;  // made on the first record only
    auto record = [&](int32_t line, const std::string& text) {
        if (!log) log.emplace();
        log->writeLog(LOG_ERROR, "ManageRequest", line, "Velquin::ManageRequest::ConvertSigToPic",
                      text);
    };
    if (outfile.empty()) {
        record(__LINE__, "out file path is empty");
        return SIG_NO_OUTFILE;
    }
    Picture picture;
    std::string detail;
    // Drawing comes before the type check, so a text without elements returns SIG_NO_ELEMENT even
    // when the type is unknown too.
    const int32_t drawn = drawSignature(
        points, picture, [&](const std::string& text) { record(__LINE__, text); }, detail);
    if (drawn != SIG_OK) {
        record(__LINE__, detail);
        return drawn;
    }
    const std::optional<Format> format = formatOf(type);
    if (!format) {
        record(__LINE__, "Formate Error");
        return SIG_BAD_FORMAT;
    }
    std::string bytes;
    // The picture is handed over: its pixels are gone before the file is written.
    const bool encoded = encode(std::move(*picture), *format, bytes);
    // After the move the optional still holds a moved-from Raster; this destroys it.
    picture.reset();
    if (!encoded) {
        record(__LINE__, "Encode pic error");
        return SIG_WRITE_ERROR;
    }
    // Reached only with the complete file in memory, so a failure in drawing or encoding does not
    // touch outfile.
    const ini::ReplaceResult written =
        ini::replaceFile(ini::replacementTarget(outfile), bytes, std::nullopt);
    if (written.stage != ini::ReplaceResult::Done) {
        record(__LINE__, "Write pic file error: " + outfile + ": " +
                             std::error_code(written.error, std::generic_category()).message());
        return SIG_WRITE_ERROR;
    }
    return SIG_OK;
}

}  // namespace velquin::sigpic
