// A signature as a payment reply carries it, drawn and encoded: the picture step of every
// signed sale (a PNG beside the file) and of ConvertSigToPic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>

#include "signature/SignaturePicture.h"

namespace velquin::bench {
namespace {

// Four strokes of a hand-written name across 600 x 150 pixels, 100 points each, every
// stroke ended by a pen-up marker.
const std::string& signatureText() {
    static const std::string text = [] {
        std::string s;
        for (int stroke = 0; stroke < 4; ++stroke) {
            for (int i = 0; i < 100; ++i) {
                const double t = i / 99.0;
                const int x = stroke * 150 + static_cast<int>(t * 140);
                const int y = 75 + static_cast<int>(60 * std::sin(t * 6.283 * (stroke + 1)));
                s += std::to_string(x) + "," + std::to_string(y) + "^";
            }
            s += "0,65535^";
        }
        return s;
    }();
    return text;
}

void BM_SigDraw(benchmark::State& state) {
    for (auto _ : state) {
        sigpic::Picture picture;
        std::string detail;
        sigpic::drawSignature(
            signatureText(), picture, [](const std::string&) {}, detail);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_SigDraw);

void encodeOnce(benchmark::State& state, sigpic::Format format) {
    std::string bytes;
    for (auto _ : state) {
        sigpic::Picture picture;
        std::string detail;
        sigpic::drawSignature(
            signatureText(), picture, [](const std::string&) {}, detail);
        if (!sigpic::encode(std::move(*picture), format, bytes)) {
            state.SkipWithError("encode failed");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_SigDrawPng(benchmark::State& state) {
    encodeOnce(state, sigpic::Format::PNG);
}
BENCHMARK(BM_SigDrawPng);
void BM_SigDrawBmp(benchmark::State& state) {
    encodeOnce(state, sigpic::Format::BMP);
}
BENCHMARK(BM_SigDrawBmp);
void BM_SigDrawJpeg(benchmark::State& state) {
    encodeOnce(state, sigpic::Format::JPEG);
}
BENCHMARK(BM_SigDrawJpeg);

}  // namespace
}  // namespace velquin::bench
