/*
 * Provides the same helpers on Windows, where FIFOs, the umask and process copies are stubs that
 * report failure or 0. The time zone calls do their work through the C runtime. As a ChildProcess
 * is never made here, finishesSoon uses a detached thread and a future instead.
 */
#include <stdlib.h>

#include <time.h>
#include <cstdlib>

#include <future>
#include <memory>
#include <thread>

#include "support/TestSystem.h"

namespace velquin::test {

bool hasPosix() {
    return false;
}

bool underWine() {
    // Wine's loader names the prefix's folder to every program it starts.
    return std::getenv("WINECONFIGDIR") != nullptr;
}

bool makeFifo(const std::string&) {
    return false;
}

unsigned setUmask(unsigned) {
    return 0;
}

void setTimeZone(const std::string& tz) {
    ::_putenv_s("TZ", tz.c_str());  // "" removes it
    ::_tzset();
}

std::string timeZone() {
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

bool finishesSoon(const std::function<bool()>& work, std::chrono::milliseconds bound) {
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> done = result->get_future();
    // The thread owns a copy of work and a share of the promise, so both outlive this call when
    // work hangs; objects that work captured by reference must outlive it too.
    std::thread([work, result] { result->set_value(work()); }).detach();
    return done.wait_for(bound) == std::future_status::ready && done.get();
}

ChildProcess::ChildProcess(const std::function<int()>&) {}

void ChildProcess::start() {}

int ChildProcess::wait(std::chrono::milliseconds) {
    return -1;
}

ChildProcess::~ChildProcess() = default;

}  // namespace velquin::test
