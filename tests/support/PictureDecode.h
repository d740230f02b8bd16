#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velquin::test {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture file read back: width x height pixels, top row first.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int fileChannels = 0;       // what the file holds: 3 RGB, 4 RGB and alpha
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, whatever the file holds

    Rgb rgb(int x, int y) const;
    uint8_t alpha(int x, int y) const;
};

// Decodes PNG, BMP or JPEG bytes (stb_image, the decoder beside the encoders the library
// compiles in); nullopt when the bytes are none of these.
std::optional<DecodedPicture> decodePicture(std::string_view bytes);

}  // namespace velquin::test
