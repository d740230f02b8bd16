/*
 * Prepares a libFuzzer process before its first input and gives fuzz targets a few stateless
 * helpers. LLVMFuzzerInitialize notes the starting directory, makes path arguments absolute
 * against it, and only then moves the process into a fresh temporary directory whose settings file
 * turns the log off. The new arguments and the directory's path and owner sit in function-local
 * statics, because libFuzzer and the exit handler need them after initialization returns.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "log/Log.h"

namespace fs = std::filesystem;

namespace velquin::fuzz {

namespace {

// Arguments after the rewrite; libFuzzer keeps pointers into them for the whole run.
std::vector<std::string>& argStore() {
    static std::vector<std::string> store;
    return store;
}
std::vector<char*>& argvStore() {
    static std::vector<char*> store;
    return store;
}

fs::path& workDir() {
    static fs::path dir;
    return dir;
}
pid_t& workDirOwner() {
    static pid_t owner = 0;
    return owner;
}

// Flags whose value is a path that libFuzzer opens after the working directory changed.
constexpr std::string_view kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                           "-merge_control_file=", "-features_dir="};

// An empty or absolute path passes unchanged; from /w, "crashes/x-" becomes "/w/crashes/x-".
std::string absoluteFrom(const fs::path& origin, std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    // String concatenation, not path arithmetic: an artifact prefix such as "crashes/x-"
    // is a prefix of file names and must keep its exact tail.
    return origin.string() + "/" + std::string(path);
}

void rewriteArguments(int* argc, char*** argv, const fs::path& origin) {
    auto& store = argStore();
    bool hasArtifactPrefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string_view arg = (*argv)[i];
        if (i == 0) {
            store.emplace_back(arg);
            continue;
        }
        if (!arg.empty() && arg.front() == '-') {
            std::string rewritten(arg);
            // From /w, "-dict=a.dict" becomes "-dict=/w/a.dict"; a flag outside the list keeps its
            // text.
            for (std::string_view flag : kPathFlags) {
                if (arg.substr(0, flag.size()) == flag) {
                    rewritten = std::string(flag) + absoluteFrom(origin, arg.substr(flag.size()));
                    if (flag == "-artifact_prefix=" || flag == "-exact_artifact_path=")
                        hasArtifactPrefix = true;
                }
            }
            store.push_back(std::move(rewritten));
        } else {
            store.push_back(absoluteFrom(origin, arg));  // a corpus directory or an input file
        }
    }
    // Without a prefix, artifacts would land in the temporary directory.
    if (!hasArtifactPrefix) store.push_back("-artifact_prefix=" + origin.string() + "/");

    auto& ptrs = argvStore();
    // Take pointers only once the store is complete: a later push_back could move the strings and
    // leave them dangling.
    for (std::string& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    *argc = static_cast<int>(store.size());
    *argv = ptrs.data();
}

void removeWorkDir() {
    // Fork-mode children inherit the handler; only the process that made the directory
    // removes it.
    if (workDir().empty() || getpid() != workDirOwner()) return;
    std::error_code ec;
    // Step out of the directory before deleting it; the error_code overloads report failures
    // without throwing during exit.
    fs::current_path(fs::temp_directory_path(ec), ec);
    fs::remove_all(workDir(), ec);
}

void enterQuietWorkDir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "velquin-fuzz-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("velquin fuzz: mkdtemp");
        std::abort();
    }
    workDir() = pattern;
    workDirOwner() = getpid();
    fs::current_path(workDir());
    // Registered after workDir() first ran, so the handler runs before that static path is
    // destroyed.
    std::atexit(removeWorkDir);

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // log mode is checked.
    std::ofstream("LogSetting.ini", std::ios::binary) << "[LOGSETTING]\r\nLOGSWITCH=0\r\n";
    // Without this the targets would silently measure the log writer instead of the code
    // under test.
    if (Log::getLogMode()) {
        std::fprintf(stderr, "velquin fuzz: LOGSWITCH=0 did not switch the log off\n");
        std::abort();
    }
}

}  // namespace

void fail(const char* condition, std::string_view what, const char* file, int line) {
    std::fprintf(stderr, "\n*** velquin fuzz invariant broken at %s:%d\n*** %.*s\n*** (%s)\n", file,
                 line, static_cast<int>(what.size()), what.data(), condition);
    // Aborting makes libFuzzer treat the current input as a crash.
    std::abort();
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and empty text gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool validUtf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            // C0 and C1 are left out below, as they could only start overlong forms.
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms (E0 80 80), values past 0x10FFFF (F4 90 80 80) and surrogates (ED
        // A0 80 gives 0xD800).
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace velquin::fuzz

// Takes argc and argv by pointer so that libFuzzer goes on with the replaced arguments.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const fs::path origin = fs::current_path();
    velquin::fuzz::rewriteArguments(argc, argv, origin);
    velquin::fuzz::enterQuietWorkDir();
    return 0;
}
