#include "log/Log.h"
#include "payment/unpackPayment.h"
#include "signature/SignatureFile.h"
#include "signature/SignaturePicture.h"

namespace velquin {

namespace {

constexpr std::string_view kSaveSig = "Velquin::unpackPayment::saveSig";
constexpr std::string_view kPictureSuffix = ".PNG";
// Largest picture drawn beside a saved signature: the terminal's points size it and the
// caller never asked for it, so two points far apart must not make every payment reply
// cost hundreds of megabytes and seconds of drawing (10 000 x 10 000 pixels, which
// ConvertSigToPic still draws on request, takes 400 MB). 4 million pixels is 2000 x 2000,
// far beyond a signature pad.
constexpr int64_t kMaxPicturePixels = 4'000'000;

void logSaveSig(int32_t line, const std::string& text) {
    writeErrorRecord("unpackPayment", line, kSaveSig, text);
}

}  // namespace

int32_t unpackPayment::saveSig(const std::string& path, const std::string& signature,
                               std::string& fileName) {
    sigfile::Stored stored =
        sigfile::storeSignature(path, fileName, signature, kPictureSuffix, logSaveSig);
    fileName = stored.reportedName;
    if (stored.result < 0) return stored.result;

    // The picture is a convenience beside the saved text (ConvertSigToPic can make it again),
    // so a picture that cannot be made is logged and the save still counts.
    // Sides beyond the conversion's own limit are refused there, with its record.
    const sigpic::Bounds bounds = sigpic::measure(signature, [](const std::string&) {});
    const int64_t w = bounds.width();
    const int64_t h = bounds.height();
    if (bounds.elements > 0 && w <= sigpic::kMaxSide && h <= sigpic::kMaxSide &&
        w * h > kMaxPicturePixels) {
        logSaveSig(__LINE__, "save sig picture error = " + std::to_string(sigpic::SIG_TOO_LARGE));
        return 0;
    }
    const int32_t picture = sigpic::convertSignatureText(
        signature, "png", stored.filePath + std::string(kPictureSuffix));
    if (picture != sigpic::SIG_OK)
        logSaveSig(__LINE__, "save sig picture error = " + std::to_string(picture));
    return 0;
}

}  // namespace velquin
