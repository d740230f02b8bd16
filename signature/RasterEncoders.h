#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "signature/Raster.h"

namespace velquin::sigpic {

// The file bytes of a raster in one format, from stb's encoders compiled into this library
// (the same code on every platform, so the same raster gives the same bytes everywhere).
// nullopt when the encoder fails: memory short, or a raster too large for the encoders'
// 32-bit sizes.

inline constexpr size_t kNoMemoryLimit = SIZE_MAX;

// PNG, 8 bits per channel, RGB and alpha (colour type 6), no metadata. memoryLimit bounds
// the encoder's working memory (filtered rows, deflate tables; not the raster or the
// result): a need beyond it fails the call as a failed allocation does.
std::optional<std::string> encodePng(const Raster& raster, size_t memoryLimit = kNoMemoryLimit);
// BMP, 24 bits per pixel, rows bottom-up. Takes the raster, whose buffer becomes the RGB rows
// the encoder reads.
std::optional<std::string> encodeBmp(Raster raster);
// Baseline JPEG of the RGB channels at quality 1..100.
std::optional<std::string> encodeJpeg(const Raster& raster, int quality);

}  // namespace velquin::sigpic
