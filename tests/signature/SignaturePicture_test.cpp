#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "signature/SignaturePicture.h"
#include "support/PictureDecode.h"
#include "support/TempDir.h"
#include "velquin/ManageRequest.h"

namespace velquin {
namespace {

using Pixel = std::pair<int, int>;  // (column, row)

struct Decoded {
    int width = 0;
    int height = 0;
    std::set<Pixel> black;
    size_t other = 0;  // pixels neither opaque white nor opaque black
};

// Reads a written PNG or BMP back and sorts its pixels.
Decoded decodePicture(const std::string& bytes) {
    const std::optional<test::DecodedPicture> picture = test::decodePicture(bytes);
    Decoded d;
    EXPECT_TRUE(picture) << "not a picture";
    if (!picture) return d;
    d.width = picture->width;
    d.height = picture->height;
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            const test::Rgb c = picture->rgb(x, y);
            const bool opaque = picture->alpha(x, y) == 255;
            if (opaque && c == test::Rgb{0, 0, 0}) {
                d.black.insert({x, y});
            } else if (!opaque || c != test::Rgb{255, 255, 255}) {
                ++d.other;
            }
        }
    }
    return d;
}

// The pixels of a 2-pixel horizontal line between two columns of one row (the pen lays
// the second pixel above the row).
std::set<Pixel> horizontalLine(int from, int to, int row) {
    std::set<Pixel> out;
    // Both end columns are included: 10 to 12 at row 10 gives three columns in rows 10 and 9, six
    // pixels.
    for (int x = from; x <= to; ++x) out.insert({x, row}), out.insert({x, row - 1});
    return out;
}

class SignaturePicture : public test::InTempDir {
  protected:
    // Converts text into a picture of type and decodes it; fails the test on a non-zero
    // result.
    Decoded convert(const std::string& text, const std::string& type) {
        test::writeFile("sig", text);
        EXPECT_EQ(ManageRequest().ConvertSigToPic("sig", type, "out"), 0);
        return decodePicture(test::readFile("out"));
    }
};

struct PictureCase {
    const char* label;
    std::string text;
    int width;
    int height;
    std::set<Pixel> black;  // every black pixel; all others must be white
};

TEST_F(SignaturePicture, SizeMarginPointsAndLinesInPngAndBmp) {
    std::set<Pixel> stroke = horizontalLine(10, 12, 10);
    // The smallest X and Y move to 10, and each side is the span plus 21: X from 10 to 12 gives 2
    // + 21 = 23, a single Y gives 21. Markers do not widen the picture, but the readable Y of a
    // bad element does: Y from 1 to 7 gives 6 + 21 = 27. Without any point the size is 21 x 21.
    const std::vector<PictureCase> cases = {
        {"points joined only when the file has a pen-up marker", "10,10^12,10^0,65535^", 23, 21,
         stroke},
        {"same points without a marker stay dots", "10,10^12,10^", 23, 21, {{10, 10}, {12, 10}}},
        {"markers only: white 21 x 21", "0,65535^0,65535^", 21, 21, {}},
        {"one point lands on the margin", "7,9^", 21, 21, {{10, 10}}},
        {"negative smallest point at (10, 10)", "-5,-5^-3,-4^", 23, 22, {{10, 10}, {12, 11}}},
        {"a bad X is not drawn but its Y sizes the picture", "1,1^x5,7^", 21, 27, {{10, 10}}},
        {"the marker's X does not count", "0,0^5000,65535^", 21, 21, {{10, 10}}},
        {"byte order mark skipped",
         "\xEF\xBB\xBF"
         "0,0^",
         21,
         21,
         {{10, 10}}},
        {"garbage elements drawn as nothing", "^abc^", 21, 21, {}},
        {"a bad element breaks the stroke", "0,0^2,0^x,0^4,0^6,0^0,65535^", 27, 21,
         [] {
             // The element x,0 cuts the stroke: columns 10 to 12 and 14 to 16 are black while 13
             // stays white. Its Y is 0 like the others, so the height stays 21.
             std::set<Pixel> s = horizontalLine(10, 12, 10);
             s.merge(horizontalLine(14, 16, 10));
             return s;
         }()},
    };
    // PNG and BMP keep these pixels exactly, so the same expected sets serve both.
    for (const char* type : {"png", "bmp"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(type) + ": " + c.label);
            const Decoded d = convert(c.text, type);
            EXPECT_EQ(d.width, c.width);
            EXPECT_EQ(d.height, c.height);
            EXPECT_EQ(d.black, c.black);
            EXPECT_EQ(d.other, 0u);
        }
    }
}

TEST_F(SignaturePicture, StrokesArePolylinesThatAreNotJoined) {
    // Two strokes of two segments each: a step down (0,0)-(10,0)-(10,6) and a step up
    // (0,20)-(10,20)-(10,14), each ended by a marker.
    const Decoded d = convert("0,0^10,0^10,6^0,65535^0,20^10,20^10,14^0,65535^", "png");
    // The spans are 10 and 20, so the size is 10 + 21 = 31 by 20 + 21 = 41. The coordinates below
    // are picture positions, 10 more than in the text.
    ASSERT_EQ(d.width, 31);
    ASSERT_EQ(d.height, 41);
    EXPECT_EQ(d.other, 0u);
    // Both segments of each stroke are drawn.
    for (Pixel p : {Pixel{15, 10}, Pixel{20, 13}, Pixel{15, 30}, Pixel{20, 27}}) {
        // These are the midpoints of the four segments: (5,0) in the text becomes (15,10), and
        // (10,3) becomes (20,13).
        SCOPED_TRACE(testing::Message() << "stroke pixel " << p.first << "," << p.second);
        EXPECT_TRUE(d.black.count(p));
    }
    // The end of the first stroke (20,16) and the start of the second (10,30) are not
    // joined: nothing between the strokes left of the vertical segments.
    for (int y = 17; y <= 23; ++y) {
        // A line from (20,16) to (10,30) would cross this area, for example at (15,23). It ends
        // before column 18 to keep clear of the vertical segments at column 20.
        for (int x = 0; x < 18; ++x) {
            SCOPED_TRACE(testing::Message() << "gap pixel " << x << "," << y);
            EXPECT_FALSE(d.black.count({x, y}));
        }
    }
    // The margin stays white on every side.
    for (const Pixel& p : d.black) {
        // Points start at 10, but a line two pixels wide may reach one pixel further, hence 9.
        EXPECT_GE(p.first, 9);
        EXPECT_LT(p.first, d.width - 9);
        EXPECT_GE(p.second, 9);
        EXPECT_LT(p.second, d.height - 9);
    }
}

TEST_F(SignaturePicture, VerticalLineIsTwoPixelsWide) {
    const Decoded d = convert("0,0^0,4^0,65535^", "png");
    ASSERT_EQ(d.width, 21);
    ASSERT_EQ(d.height, 25);
    for (int y = 10; y <= 14; ++y) {
        SCOPED_TRACE(testing::Message() << "row " << y);
        int inRow = 0;
        for (int x = 0; x < d.width; ++x) inRow += d.black.count({x, y}) ? 1 : 0;
        // The second column may lie on either side; only column 10, where the points are, is
        // fixed.
        EXPECT_EQ(inRow, 2);
        EXPECT_TRUE(d.black.count({10, y}));
    }
}

struct MagicCase {
    const char* type;
    std::string magic;
};

TEST_F(SignaturePicture, EveryFormatIsRecognisable) {
    // The type is compared without regard to case, and an empty one gives BMP. The ICO bytes need
    // the explicit length 6: without it the string would end at its first zero byte, be empty and
    // match any file.
    const std::vector<MagicCase> cases = {
        {"", "BM"},
        {"bmp", "BM"},
        {"BMP", "BM"},
        {"png", "\x89PNG\r\n\x1a\n"},
        {"Png", "\x89PNG\r\n\x1a\n"},
        {"jpg", "\xFF\xD8\xFF"},
        {"JPG", "\xFF\xD8\xFF"},
        {"ico", std::string("\0\0\1\0\1\0", 6)},
        {"ICO", std::string("\0\0\1\0\1\0", 6)},
    };
    test::writeFile("sig", "10,10^12,10^0,65535^");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("type \"") + c.type + "\"");
        // Without this, a picture left by the previous type could be taken for the new one.
        std::filesystem::remove("out");
        ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", c.type, "out"), 0);
        const std::string bytes = test::readFile("out");
        EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
    }
}

TEST_F(SignaturePicture, JpegDecodesToThePictureWithItsStroke) {
    test::writeFile("sig", "10,10^12,10^0,65535^");
    ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", "jpg", "out.jpg"), 0);
    const auto picture = test::decodePicture(test::readFile("out.jpg"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 23);
    EXPECT_EQ(picture->height, 21);
    EXPECT_EQ(picture->fileChannels, 3);
    // Lossy, so by brightness: the stroke dark, the margin light.
    auto brightness = [&](int x, int y) {
        const test::Rgb c = picture->rgb(x, y);
        return (c.r + c.g + c.b) / 3;
    };
    for (Pixel p : {Pixel{10, 10}, Pixel{11, 10}, Pixel{12, 9}}) {
        SCOPED_TRACE(testing::Message() << "stroke pixel " << p.first << "," << p.second);
        EXPECT_LT(brightness(p.first, p.second), 96);
    }
    for (Pixel p : {Pixel{0, 0}, Pixel{22, 20}, Pixel{11, 3}, Pixel{11, 17}, Pixel{3, 10}}) {
        SCOPED_TRACE(testing::Message() << "margin pixel " << p.first << "," << p.second);
        EXPECT_GT(brightness(p.first, p.second), 200);
    }
}

TEST_F(SignaturePicture, BmpIsTwentyFourBitsPerPixel) {
    test::writeFile("sig", "0,0^");
    ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", "bmp", "out.bmp"), 0);
    const std::string bmp = test::readFile("out.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24u);  // biBitCount
    // 21 rows of 21 pixels, each row padded to 64 bytes, behind a 54-byte header.
    EXPECT_EQ(bmp.size(), 54u + 21 * 64);
}

// Reads n bytes from position at, lowest byte first: 0x2c 0x01 gives 300. n must be at most 4 and
// the range must lie inside b. The cast to unsigned char keeps bytes from 0x80 up from turning
// negative and setting the higher bits.
uint32_t le(const std::string& b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
    return v;
}

struct IcoCase {
    const char* label;
    std::string text;
    int width;
    int height;
    uint32_t widthByte;
    uint32_t heightByte;
};

TEST_F(SignaturePicture, IcoIsOneDirectoryEntryAroundAPng) {
    // X from 0 to 234 gives 234 + 21 = 255, the largest value of a byte; 235 gives 256, and Y up
    // to 279 gives 300.
    const std::vector<IcoCase> cases = {
        {"small", "10,10^12,10^0,65535^", 23, 21, 23, 21},
        {"255 wide still fits the byte", "0,0^234,0^", 255, 21, 255, 21},
        {"256 and more are written as 0", "0,0^235,0^0,279^", 256, 300, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::writeFile("sig", c.text);
        ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", "ico", "out.ico"), 0);
        const std::string ico = test::readFile("out.ico");
        // 6 bytes of header and 16 of directory entry make 22. This check comes first so that the
        // reads below stay inside the file and a picture follows them.
        ASSERT_GT(ico.size(), 22u);
        EXPECT_EQ(le(ico, 0, 2), 0u);  // reserved
        EXPECT_EQ(le(ico, 2, 2), 1u);  // icon
        EXPECT_EQ(le(ico, 4, 2), 1u);  // one image
        EXPECT_EQ(le(ico, 6, 1), c.widthByte);
        EXPECT_EQ(le(ico, 7, 1), c.heightByte);
        EXPECT_EQ(le(ico, 8, 1), 0u);    // no palette
        EXPECT_EQ(le(ico, 9, 1), 0u);    // reserved
        EXPECT_EQ(le(ico, 10, 2), 1u);   // planes
        EXPECT_EQ(le(ico, 12, 2), 32u);  // bits per pixel
        // The entry holds the length of the picture and then its offset; together they must
        // describe data that runs from byte 22 to the end of the file.
        EXPECT_EQ(le(ico, 14, 4), ico.size() - 22);
        EXPECT_EQ(le(ico, 18, 4), 22u);
        // The real size stands in the picture itself, which is where 256 x 300 shows up although
        // both size bytes are 0.
        const Decoded d = decodePicture(ico.substr(22));
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
    }
}

TEST_F(SignaturePicture, PngKeepsAnOpaqueAlphaChannel) {
    test::writeFile("sig", "0,0^");
    ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", "png", "out.png"), 0);
    const std::string png = test::readFile("out.png");
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(static_cast<unsigned char>(png[25]), 6u);  // IHDR colour type: RGB + alpha
    const auto picture = test::decodePicture(png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->fileChannels, 4);
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr), 1);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) out += hex[digest[i] >> 4], out += hex[digest[i] & 15];
    return out;
}

struct GoldenCase {
    const char* type;
    const char* sha256;
};

// The drawing and the encoders are compiled into the library, the same code everywhere: one
// signature gives these very bytes on every platform and with every compiler we build with.
// A change here changes the pictures users have stored; make it only on purpose.
TEST_F(SignaturePicture, SameSignatureGivesTheSameBytesEverywhere) {
    // Two strokes, with sloped, steep, horizontal and vertical segments.
    test::writeFile("sig", "0,0^30,12^45,40^45,20^0,65535^50,5^20,38^5,38^0,65535^");
    const std::vector<GoldenCase> cases = {
        {"png", "cdda0cb77d772d0694f0eb0bec7437c9f11903a3dc77872298037db18eaaac3e"},
        {"bmp", "9123ebab0ac1c7abfc3bb0bcf7870232903f6fbafcf488ef2403eb4b0ce3b519"},
        {"jpg", "b1bd357a6d78a6aa2b183f461dedd421de028350a5d9c5695eaf0d3e18e9b09c"},
        {"ico", "6e0456ae8a376a2149deafb7387b3d0ad56524b365026a0d0ec161951b1a3203"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::filesystem::remove("out");
        ASSERT_EQ(ManageRequest().ConvertSigToPic("sig", c.type, "out"), 0);
        EXPECT_EQ(sha256Hex(test::readFile("out")), c.sha256);
    }
}

}  // namespace
}  // namespace velquin
