#include "support/PictureDecode.h"

#include <climits>
#include <cstdlib>

// Only the three formats the library writes; no stdio, nothing exported.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
// gcc's flow analysis sees a field read before it is set once stb's reader is inlined
// (stbi__refill_buffer): the reader sets it first on every path.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <stb_image.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace velquin::test {

Rgb DecodedPicture::rgb(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba.at(at), rgba.at(at + 1), rgba.at(at + 2)};
}

uint8_t DecodedPicture::alpha(int x, int y) const {
    return rgba.at((static_cast<size_t>(y) * width + x) * 4 + 3);
}

std::optional<DecodedPicture> decodePicture(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) return std::nullopt;
    DecodedPicture picture;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &picture.width,
                                            &picture.height, &picture.fileChannels, 4);
    if (pixels == nullptr) return std::nullopt;
    picture.rgba.assign(pixels, pixels + size_t{4} * picture.width * picture.height);
    stbi_image_free(pixels);
    return picture;
}

}  // namespace velquin::test
