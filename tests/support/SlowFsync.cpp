// A stand-in for a slow disk: loaded with LD_PRELOAD, it delays every fsync and fdatasync
// of the process by VELQUIN_SLOW_FSYNC_MS milliseconds (600 unless set), then does the real
// one. The journal makes each payment's record durable inside its time-out, and the tests
// speed the protocol's clock up but not the disk: run them with it to find a test whose
// bounds a busy disk can use up (docs/testing.md).
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using SyncFunction = int (*)(int);

void waitAsASlowDisk() {
    const char* set = std::getenv("VELQUIN_SLOW_FSYNC_MS");
    const long ms = set != nullptr ? std::atol(set) : 600;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int slowly(const char* name, int fd) {
    auto real = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, name));
    waitAsASlowDisk();
    return real(fd);
}

}  // namespace

// Exported whatever the build's default visibility: they stand in for the C library's.
extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
    return slowly("fsync", fd);
}
extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
    return slowly("fdatasync", fd);
}
