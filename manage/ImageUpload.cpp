/*
 * Turns an image file into the frame tails that carry it to the terminal. The link type decides
 * the piece size, the file is cut and encoded at that size, and each encoded piece is then wrapped
 * with its offset and a continuation flag. The functions share no state, and uploadTails needs the
 * complete list because only its last entry gets the closing flag.
 */
#include "manage/ImageUpload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>

#include "core/PackSupport.h"
#include "core/ReadFull.h"
#include "core/UniqueFd.h"
#include "core/common.h"

namespace velquin::imageupload {

namespace {

constexpr std::string_view kFunction = "Velquin::packManage::readImageToArray";

int32_t fail(int32_t line, const std::string& msg, int32_t code) {
    return packFailure("packManage", kFunction, line, msg, code);
}

}  // namespace

size_t pieceSizeFor(std::string_view commType) {
    return commType == "HTTP" || commType == "HTTPS" ? kUrlPieceSize : kPieceSize;
}

std::string base64(std::string_view bytes) {
    // Every started group of 3 bytes becomes 4 characters: 1000 bytes give 4 * 334 = 1336, plus 1
    // for the NUL, which the resize below drops again.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // + the NUL EVP writes
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

int32_t readImageToArray(const std::string& imagePath, size_t pieceSize,
                         std::vector<std::string>& packs) {
    if (imagePath.empty()) return fail(__LINE__, "packManage,image path is empty", -2);
    if (pieceSize == 0) return fail(__LINE__, "packManage,piece size is 0", -1);

    // O_NONBLOCK so that a FIFO named by mistake cannot hang the open; it is refused below.
    UniqueFd file(::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return fail(__LINE__,
                    "packManage,cannot open image file " + imagePath + ": " + std::strerror(errno),
                    -1);
    struct stat st;
    // Checks the descriptor already open, so the file tested is the one read even if the path
    // changes meanwhile.
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(__LINE__, "packManage,image file is no regular file " + imagePath, -1);

    std::vector<std::string> pieces;
    std::string buffer;
    for (;;) {
        // Refilled every round, or a short read would leave bytes of the previous piece behind it.
        buffer.assign(pieceSize, '\0');  // the last piece keeps zero bytes up to the full size
        const ssize_t got = readFull(file.get(), buffer.data(), pieceSize);
        if (got < 0)
            return fail(
                __LINE__,
                "packManage,cannot read image file " + imagePath + ": " + std::strerror(errno), -1);
        // Reached when the size is an exact multiple: 6000 bytes at 3000 give two pieces, not a
        // third of zeros.
        if (got == 0) break;
        pieces.push_back(base64(buffer));
        if (static_cast<size_t>(got) < pieceSize) break;
    }
    // Appended only once the whole file is read, so a read error midway leaves packs untouched.
    packs.insert(packs.end(), pieces.begin(), pieces.end());
    return 0;
}

std::vector<std::string> uploadTails(const std::vector<std::string>& packs, size_t offsetStep) {
    std::vector<std::string> tails;
    tails.reserve(packs.size());
    for (size_t i = 0; i < packs.size(); ++i) {
        std::string tail;
        tail += common::FS;
        // With a step of 3000, three packs get offsets 0, 3000 and 6000.
        tail += std::to_string(static_cast<uint64_t>(i) * offsetStep);
        tail += common::FS;
        tail += packs[i];
        tail += common::FS;
        tail += i + 1 < packs.size() ? "1" : "0";
        tails.push_back(std::move(tail));
    }
    return tails;
}

}  // namespace velquin::imageupload
