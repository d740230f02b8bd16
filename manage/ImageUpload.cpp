#include "manage/ImageUpload.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>

#include "core/FileHead.h"
#include "core/InputDetail.h"
#include "core/PackSupport.h"
#include "core/common.h"

namespace velquin::imageupload {

namespace {

constexpr std::string_view kFunction = "Velquin::packManage::readImageToArray";

int32_t fail(int32_t line, const std::string& msg, int32_t code) {
    return packFailure("packManage", kFunction, line, msg, code);
}

}  // namespace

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
                         std::vector<std::string>& packs, std::string* problem) {
    auto unusable = [&](std::string_view why) {
        if (problem != nullptr) *problem = inputdetail::textIs(imagePath) + std::string(why);
    };
    if (imagePath.empty()) {
        unusable("");
        return fail(__LINE__, "packManage,image path is empty", -2);
    }
    if (pieceSize == 0) return fail(__LINE__, "packManage,piece size is 0", -1);

    // Only a regular file of bounded size is read: a FIFO would hang the transaction and a
    // device could react to being opened.
    FileHead image;
    if (int error = readFileHead(imagePath, kMaxImageBytes, image)) {
        if (error == kNotRegular || error == EISDIR) {
            unusable(", which is no regular file");
            return fail(__LINE__, "packManage,image file is no regular file " + imagePath, -1);
        }
        unusable(", which cannot be read (" + std::string(std::strerror(error)) + ")");
        return fail(__LINE__,
                    "packManage,cannot open image file " + imagePath + ": " + std::strerror(error),
                    -1);
    }
    if (image.truncated) {
        unusable(", a file larger than 16 MiB");
        return fail(__LINE__,
                    "packManage,image file " + imagePath + " is larger than " +
                        std::to_string(kMaxImageBytes >> 20) + " MiB",
                    -1);
    }

    std::vector<std::string> pieces;
    const std::string_view bytes = image.bytes;
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
        std::string piece(bytes.substr(at, pieceSize));
        piece.resize(pieceSize, '\0');  // the last piece keeps zero bytes up to the full size
        pieces.push_back(base64(piece));
    }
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
