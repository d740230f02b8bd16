#include "signature/Raster.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "signature/RasterEncoders.h"
#include "support/PictureDecode.h"

namespace velquin::sigpic {
namespace {

using Pixel = std::pair<int, int>;

std::set<Pixel> blackPixels(const Raster& r) {
    std::set<Pixel> out;
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) {
            if (r.pixel(x, y) == kBlack) out.insert({x, y});
        }
    }
    return out;
}

struct LineCase {
    const char* label;
    int x1, y1, x2, y2, thickness;
    std::set<Pixel> black;
};

// The pen's exact pixels: the strokes of stored pictures depend on them.
TEST(Raster, LinesSetARunAcrossEveryStep) {
    const std::vector<LineCase> cases = {
        {"shallow, 2 wide: the line's pixel and the one above",
         2,
         3,
         6,
         5,
         2,
         {{2, 2}, {2, 3}, {3, 3}, {3, 4}, {4, 3}, {4, 4}, {5, 4}, {5, 5}, {6, 4}, {6, 5}}},
        {"the same line drawn from its other end",
         6,
         5,
         2,
         3,
         2,
         {{2, 2}, {2, 3}, {3, 3}, {3, 4}, {4, 3}, {4, 4}, {5, 4}, {5, 5}, {6, 4}, {6, 5}}},
        {"steep, 2 wide: the line's pixel and the one left of it",
         3,
         2,
         4,
         5,
         2,
         {{2, 2}, {3, 2}, {2, 3}, {3, 3}, {3, 4}, {4, 4}, {3, 5}, {4, 5}}},
        {"rising diagonal, 1 wide", 2, 4, 4, 2, 1, {{2, 4}, {3, 3}, {4, 2}}},
        {"diagonal, 3 wide: 3 / cos 45 degrees rounds down to a run of 4",
         3,
         3,
         4,
         4,
         3,
         {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
        {"a single point, 2 wide", 3, 3, 3, 3, 2, {{2, 3}, {3, 3}}},
        {"horizontal, 2 wide", 2, 3, 4, 3, 2, {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}},
        {"clipped at the picture's edge", 0, 0, 2, 0, 2, {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<Raster> r = Raster::create(8, 8, kWhite);
        ASSERT_TRUE(r);
        r->drawLine(c.x1, c.y1, c.x2, c.y2, c.thickness, kBlack);
        EXPECT_EQ(blackPixels(*r), c.black);
    }
}

TEST(Raster, PixelsOutsideAreLeftOutAndSizesMustBePositive) {
    std::optional<Raster> r = Raster::create(3, 2, kWhite);
    ASSERT_TRUE(r);
    for (Pixel p : {Pixel{-1, 0}, Pixel{3, 0}, Pixel{0, 2}, Pixel{0, -1}})
        r->setPixel(p.first, p.second, kBlack);
    EXPECT_TRUE(blackPixels(*r).empty());
    EXPECT_EQ(r->pixel(3, 0), Rgba{});
    for (auto [w, h] : {Pixel{0, 1}, Pixel{1, 0}, Pixel{-1, 5}})
        EXPECT_FALSE(Raster::create(w, h, kWhite));
}

TEST(Raster, IntoRgbDropsAlphaAndEmptiesTheRaster) {
    std::optional<Raster> r = Raster::create(2, 1, Rgba{1, 2, 3, 4});
    ASSERT_TRUE(r);
    r->setPixel(1, 0, Rgba{5, 6, 7, 8});
    EXPECT_EQ(std::move(*r).intoRgb(), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(r->width(), 0);
    Raster moved = std::move(*Raster::create(4, 4, kWhite));
    EXPECT_EQ(moved.width(), 4);
}

// A picture with a black dot decodes to the same pixels from PNG and BMP.
TEST(RasterEncoders, LosslessFormatsDecodeToTheRaster) {
    std::optional<Raster> r = Raster::create(5, 3, kWhite);
    ASSERT_TRUE(r);
    r->setPixel(4, 2, kBlack);
    for (bool png : {true, false}) {
        SCOPED_TRACE(png ? "png" : "bmp");
        const std::optional<std::string> bytes = png ? encodePng(*r) : encodeBmp(*r);
        ASSERT_TRUE(bytes);
        const auto decoded = test::decodePicture(*bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 5);
        EXPECT_EQ(decoded->height, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const test::Rgb expected =
                    x == 4 && y == 2 ? test::Rgb{0, 0, 0} : test::Rgb{255, 255, 255};
                EXPECT_EQ(decoded->rgb(x, y), expected);
                EXPECT_EQ(decoded->alpha(x, y), 255);
            }
        }
    }
}

// The PNG encoder, the one with working memory (rows filtered, deflate tables), fails cleanly
// when memory runs short half-way: no result, nothing written through a failed allocation,
// nothing left allocated (the sanitizer builds check both).
TEST(RasterEncoders, PngFailsCleanlyWhenMemoryIsShort) {
    std::optional<Raster> r = Raster::create(300, 200, kWhite);
    ASSERT_TRUE(r);
    r->drawLine(10, 10, 290, 190, 2, kBlack);
    // Short at the first allocation, at the filtered rows (240 kB), at the deflate tables
    // (128 kB more) and while the deflate output and hash chains grow.
    for (size_t limit : {size_t{0}, size_t{1000}, size_t{100000}, size_t{300000}, size_t{372000}}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        EXPECT_FALSE(encodePng(*r, limit));
    }
    EXPECT_TRUE(encodePng(*r, size_t{8} << 20));
}

}  // namespace
}  // namespace velquin::sigpic
