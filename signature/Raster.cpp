#include "signature/Raster.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

namespace velquin::sigpic {
namespace {

// The run across a sloped line: the largest w with w * along <= thickness * length, i.e.
// the thickness divided by the cosine of the slope, rounded down, in integers only (the
// squares stay far inside int64 for sides up to a few hundred thousand pixels).
int runLength(int64_t along, int64_t across, int thickness) {
    const int64_t t = std::max(thickness, 1);
    const int64_t limit = t * t * (along * along + across * across);
    int64_t w = t;
    while ((w + 1) * (w + 1) * along * along <= limit) ++w;
    return static_cast<int>(w);
}

}  // namespace

std::optional<Raster> Raster::create(int width, int height, Rgba fill) {
    if (width <= 0 || height <= 0) return std::nullopt;
    std::vector<uint8_t> rgba;
    try {
        rgba.resize(size_t{4} * static_cast<size_t>(width) * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r, rgba[i + 1] = fill.g, rgba[i + 2] = fill.b, rgba[i + 3] = fill.a;
    }
    return Raster(width, height, std::move(rgba));
}

Rgba Raster::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
    const uint8_t* p = &m_rgba[(static_cast<size_t>(y) * m_width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Raster::setPixel(int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    uint8_t* p = &m_rgba[(static_cast<size_t>(y) * m_width + x) * 4];
    p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
}

void Raster::fillRect(int x1, int y1, int x2, int y2, Rgba colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, m_width - 1), y2 = std::min(y2, m_height - 1);
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) setPixel(x, y, colour);
    }
}

void Raster::drawLine(int x1, int y1, int x2, int y2, int thickness, Rgba colour) {
    const int t = std::max(thickness, 1);
    const int half = t / 2;
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    if (dx == 0) {  // vertical, a single point included
        fillRect(x1 - half, y1, x1 + t - half - 1, y2, colour);
        return;
    }
    if (dy == 0) {
        fillRect(x1, y1 - half, x2, y1 + t - half - 1, colour);
        return;
    }
    // Bresenham along the longer axis from the end with the smaller coordinate on it,
    // setting a run across the line at every step.
    const bool wide = dy <= dx;
    const int along = wide ? dx : dy;
    const int across = wide ? dy : dx;
    const int run = runLength(along, across, t);
    if (wide ? x1 > x2 : y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    const int step = (wide ? y2 - y1 : x2 - x1) > 0 ? 1 : -1;
    int a = wide ? x1 : y1;  // along the line
    int c = wide ? y1 : x1;  // across it
    const int end = wide ? x2 : y2;
    int d = 2 * across - along;
    for (;;) {
        for (int w = c - run / 2; w < c - run / 2 + run; ++w) {
            if (wide) {
                setPixel(a, w, colour);
            } else {
                setPixel(w, a, colour);
            }
        }
        if (a == end) break;
        ++a;
        if (d < 0) {
            d += 2 * across;
        } else {
            c += step;
            d += 2 * (across - along);
        }
    }
}

std::vector<uint8_t> Raster::intoRgb() && {
    std::vector<uint8_t> rgb = std::move(m_rgba);
    // Forward compaction: pixel i moves from 4i to 3i, never over a pixel not yet moved.
    const size_t pixels = rgb.size() / 4;
    for (size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = rgb[4 * i];
        rgb[3 * i + 1] = rgb[4 * i + 1];
        rgb[3 * i + 2] = rgb[4 * i + 2];
    }
    rgb.resize(3 * pixels);
    m_width = m_height = 0;
    return rgb;
}

}  // namespace velquin::sigpic
