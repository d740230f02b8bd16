/*
 * Sorts an IP setting into address, name or neither, and resolves names on a detached thread while
 * the caller polls for the answer. Caller and thread share one Pending block, whose mutex guards
 * the result and the finished flag. The resolver function is replaceable and is copied under a
 * separate mutex before each thread starts.
 */
#include "transport/Resolver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Net.h"
#include "transport/SocketStream.h"

namespace velquin {

namespace {

// How often a waiting caller looks at its deadline.
constexpr std::chrono::milliseconds kPoll(10);

Resolution systemResolve(const std::string& name) {
    Resolution r;
    // r starts out as Failed, so the failure path only has to fill in the text.
    platform::Resolved found = platform::resolveIpv4(name);
    if (!found.address) {
        r.error = std::move(found.error);
        return r;
    }
    r.status = Resolution::Status::Ok;
    r.addr = *found.address;
    return r;
}

std::mutex& functionMutex() {
    static std::mutex m;
    return m;
}

ResolveFunction& installed() {
    static ResolveFunction f;
    return f;
}

ResolveFunction current() {
    std::lock_guard lock(functionMutex());
    // Returns a copy, so a later setResolveFunction does not affect a lookup already under way.
    return installed() ? installed() : ResolveFunction(&systemResolve);
}

// Shared by the caller and the resolving thread; the last one to let go frees it.
struct Pending {
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    Resolution result;
};

bool onlyNumeric(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ' ' || c == '\t' || c == '+' || c == '-';
    });
}

}  // namespace

AddressForm addressForm(std::string_view ip) {
    if (ip.empty()) return AddressForm::Absent;
    if (ip.find('\0') != std::string_view::npos) return AddressForm::Malformed;
    if (normaliseIPv4(ip).status == Ipv4Address::Status::Ok) return AddressForm::Dotted;
    // Reached only by texts that are no valid address: "10.1" is caught as numeric, "a.b.c.d" by
    // its three dots, while "pos.local" goes on as a name.
    if (onlyNumeric(ip) || std::count(ip.begin(), ip.end(), '.') == 3) {
        return AddressForm::Malformed;
    }
    return AddressForm::HostName;
}

Resolution resolveHostName(const std::string& name, const std::function<bool()>& expired) {
    auto pending = std::make_shared<Pending>();
    // Everything is captured by value, since the thread may outlive this call and its arguments.
    std::thread([pending, name, resolve = current()] {
        // Runs before the lock is taken; holding it during a slow lookup would keep the caller
        // from waking to check its deadline.
        Resolution r = resolve(name);
        std::lock_guard lock(pending->m);
        pending->result = std::move(r);
        pending->finished = true;
        pending->done.notify_all();
    }).detach();

    std::unique_lock lock(pending->m);
    for (;;) {
        // The answer is checked before the deadline, so one that is ready wins even if time has
        // just run out. expired() runs with the lock held and should be brief.
        if (pending->done.wait_for(lock, kPoll, [&] { return pending->finished; })) {
            return pending->result;
        }
        if (expired()) {
            Resolution late;
            late.status = Resolution::Status::TimedOut;
            return late;
        }
    }
}

void setResolveFunction(ResolveFunction resolve) {
    std::lock_guard lock(functionMutex());
    installed() = std::move(resolve);
}

}  // namespace velquin
