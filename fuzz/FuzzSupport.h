#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What every fuzz target shares. FuzzSupport.cpp is compiled into each target and defines
// LLVMFuzzerInitialize, which runs before libFuzzer reads its arguments:
//  - relative corpus, dictionary and artifact paths are made absolute (and, without an
//    -artifact_prefix, crash inputs go to the directory the target was started in),
//  - the process moves to a fresh temporary working directory holding a LogSetting.ini
//    with LOGSWITCH=0, because the library writes its log and settings files relative to
//    the working directory and a log record per input would make file I/O the bottleneck.
// The directory is removed at a normal exit; a crash leaves it (it holds only that file).
namespace velquin::fuzz {

// Reports a broken invariant with the input's context and aborts, so libFuzzer keeps the
// input as a crash.
[[noreturn]] void fail(const char* condition, std::string_view what, const char* file, int line);

// The input as text.
inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits at every separator, empty pieces kept ("" gives one empty piece).
std::vector<std::string> split(std::string_view text, char separator);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool validUtf8(std::string_view text);

}  // namespace velquin::fuzz

// Checks an invariant of the code under test; `what` says which one in the report.
#define VELQUIN_FUZZ_CHECK(condition, what) \
    ((condition) ? (void)0 : ::velquin::fuzz::fail(#condition, (what), __FILE__, __LINE__))
