// The signature point list: measuring, drawing and encoding arbitrary texts.
//
// Input: byte 0 picks the picture format (BMP, ICO, JPEG, PNG by its value modulo 4); the
// rest is the signature text. Pictures larger than 2 000 pixels a side are only measured:
// drawing one costs time without reaching other code.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "signature/SignaturePicture.h"

using namespace velquin::sigpic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Format formats[] = {Format::BMP, Format::ICO, Format::JPEG, Format::PNG};
    const Format format = formats[data[0] % 4];
    const std::string_view text = velquin::fuzz::asText(data + 1, size - 1);
    const ProblemSink ignore = [](const std::string&) {};

    Bounds bounds = measure(text, ignore);
    if (bounds.elements == 0 || bounds.width() > 2000 || bounds.height() > 2000) return 0;

    Picture picture;
    std::string detail;
    if (drawSignature(text, picture, ignore, detail) != SIG_OK) return 0;
    VELQUIN_FUZZ_CHECK(picture.has_value(), "a drawn signature has a picture");
    VELQUIN_FUZZ_CHECK(picture->width() == bounds.width() && picture->height() == bounds.height(),
                       "the picture has the measured size");
    std::string bytes;
    VELQUIN_FUZZ_CHECK(encode(std::move(*picture), format, bytes) && !bytes.empty(),
                       "a drawn picture encodes");
    return 0;
}
