#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velquin::sigpic {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
inline constexpr Rgba kWhite{255, 255, 255, 255};
inline constexpr Rgba kBlack{0, 0, 0, 255};

// A true-colour picture: rows of RGBA bytes, top row first and left pixel first, no padding
// (the layout the encoders take). Drawing is exact integer work, so the same calls give the
// same bytes on every platform.
class Raster {
  public:
    // width x height pixels of fill; nullopt when a side is not positive or memory is short.
    static std::optional<Raster> create(int width, int height, Rgba fill);

    // A raster moved from is 0 x 0, never a size without its pixels.
    Raster(Raster&& other) noexcept { *this = std::move(other); }
    Raster& operator=(Raster&& other) noexcept {
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_rgba = std::move(other.m_rgba);
        other.m_rgba.clear();
        return *this;
    }
    Raster(const Raster&) = default;
    Raster& operator=(const Raster&) = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    const uint8_t* rgba() const { return m_rgba.data(); }

    // The pixel at column x, row y; a pixel outside reads as {0, 0, 0, 0}.
    Rgba pixel(int x, int y) const;
    // Sets one pixel; a pixel outside the picture is left out.
    void setPixel(int x, int y, Rgba colour);
    // A straight line from (x1, y1) to (x2, y2), both ends included, `thickness` pixels
    // wide and not anti-aliased. Each step of the line sets a run of pixels across it: a
    // column run for a line that is more wide than tall, a row run otherwise, as long as
    // the thickness divided by the cosine of the line's slope (at least 1), starting
    // thickness / 2 pixels above or left of the line. So a 2-wide pen covers the line's
    // pixel and the one above it (or left of it). A horizontal or vertical line is a
    // filled rectangle of the thickness. Parts outside the picture are left out.
    void drawLine(int x1, int y1, int x2, int y2, int thickness, Rgba colour);

    // The pixels as RGB rows (alpha dropped), for the encoders that write no alpha. The
    // raster is used up: its buffer is rewritten in place, so no second copy is made of a
    // picture that may take hundreds of megabytes.
    std::vector<uint8_t> intoRgb() &&;

  private:
    Raster(int width, int height, std::vector<uint8_t> rgba)
        : m_width(width), m_height(height), m_rgba(std::move(rgba)) {}
    void fillRect(int x1, int y1, int x2, int y2, Rgba colour);

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_rgba;
};

}  // namespace velquin::sigpic
