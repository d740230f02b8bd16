#include "signature/RasterEncoders.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velquin::sigpic {
namespace {

// The working memory of one encoder call. stb's encoders allocate through it: a failed
// allocation throws instead of returning null (stb's deflate writer would go on writing
// through a failed realloc), and whatever an encoder that stopped half-way still holds is
// freed when the call ends.
class EncoderHeap {
  public:
    explicit EncoderHeap(size_t limit) : m_limit(limit) { t_current = this; }
    ~EncoderHeap() {
        for (const auto& block : m_blocks) std::free(block.first);
        t_current = nullptr;
    }
    EncoderHeap(const EncoderHeap&) = delete;
    EncoderHeap& operator=(const EncoderHeap&) = delete;

    static void* allocate(size_t size) { return t_current->reallocate(nullptr, size); }
    static void* reallocate(void* block, size_t size) { return t_current->resize(block, size); }
    static void release(void* block) {
        if (block == nullptr) return;
        auto& blocks = t_current->m_blocks;
        const auto it = blocks.find(block);
        if (it == blocks.end()) return;  // never ours: left alone rather than freed twice
        t_current->m_used -= it->second;
        blocks.erase(it);
        std::free(block);
    }

  private:
    void* resize(void* block, size_t size) {
        const size_t old = block ? m_blocks.at(block) : 0;
        if (size == 0) size = 1;  // never realloc's ambiguous size 0
        if (size > m_limit || m_used - old > m_limit - size) throw std::bad_alloc();
        void* moved = std::realloc(block, size);
        if (moved == nullptr) throw std::bad_alloc();  // block is still ours and still held
        if (moved != block) {
            if (block) m_blocks.erase(block);
            try {
                m_blocks.emplace(moved, size);
            } catch (...) {
                std::free(moved);
                throw;
            }
        } else {
            m_blocks[moved] = size;
        }
        m_used = m_used - old + size;
        return moved;
    }

    std::unordered_map<void*, size_t> m_blocks;
    size_t m_used = 0;
    size_t m_limit;
    static thread_local EncoderHeap* t_current;
};

thread_local EncoderHeap* EncoderHeap::t_current = nullptr;

}  // namespace
}  // namespace velquin::sigpic

// stb's writer, compiled here only: static functions (nothing of it leaves the library),
// no stdio, allocations through the heap above.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STBIW_MALLOC(size) velquin::sigpic::EncoderHeap::allocate(size)
#define STBIW_REALLOC(block, size) velquin::sigpic::EncoderHeap::reallocate(block, size)
#define STBIW_FREE(block) velquin::sigpic::EncoderHeap::release(block)
#include <stb_image_write.h>

namespace velquin::sigpic {
namespace {

void appendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

// stb counts bytes in int: a PNG's filtered rows (4 bytes a pixel and one a row) must fit.
bool fitsEncoder(int width, int height) {
    return width > 0 && height > 0 && (int64_t{width} * 4 + 1) * height <= int64_t{INT_MAX} / 2;
}

// Runs one stb encoder call (which returns 0 on failure) within its own heap.
std::optional<std::string> run(size_t memoryLimit, size_t expectedSize,
                               const std::function<int(std::string&)>& encoder) {
    std::string out;
    try {
        out.reserve(expectedSize);
        EncoderHeap heap(memoryLimit);
        if (encoder(out) == 0 || out.empty()) return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<std::string> encodePng(const Raster& raster, size_t memoryLimit) {
    const int w = raster.width(), h = raster.height();
    if (!fitsEncoder(w, h)) return std::nullopt;
    return run(memoryLimit, 0, [&](std::string& out) {
        return stbi_write_png_to_func(appendTo, &out, w, h, 4, raster.rgba(), w * 4);
    });
}

std::optional<std::string> encodeBmp(Raster raster) {
    const int w = raster.width(), h = raster.height();
    if (!fitsEncoder(w, h)) return std::nullopt;
    const std::vector<uint8_t> rgb = std::move(raster).intoRgb();
    // Header and rows padded to 4 bytes: the whole file, reserved once.
    const size_t fileSize = 14 + 40 + ((size_t{3} * w + 3) & ~size_t{3}) * h;
    return run(kNoMemoryLimit, fileSize, [&](std::string& out) {
        return stbi_write_bmp_to_func(appendTo, &out, w, h, 3, rgb.data());
    });
}

std::optional<std::string> encodeJpeg(const Raster& raster, int quality) {
    const int w = raster.width(), h = raster.height();
    if (!fitsEncoder(w, h)) return std::nullopt;
    // With 4 channels stb reads R, G and B of each pixel and skips alpha.
    return run(kNoMemoryLimit, 0, [&](std::string& out) {
        return stbi_write_jpg_to_func(appendTo, &out, w, h, 4, raster.rgba(), quality);
    });
}

}  // namespace velquin::sigpic
