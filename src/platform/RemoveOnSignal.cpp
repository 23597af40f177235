#include "platform/RemoveOnSignal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>

namespace tollivar {

namespace {

// The paths live in memory set aside beforehand: a signal handler may not allocate, and
// reads a slot only while it holds it.
enum SlotState : int { Free, Busy, Held };
static_assert(std::atomic<int>::is_always_lock_free);

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};

Slot slots[4];

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(Signals)];

void onSignal(int signal) {
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        int held = Held;
        if (slot.state.compare_exchange_strong(held, Busy)) {
            ::unlink(slot.path);
            slot.state.store(Held);
        }
    }
    // Handed on to what was there before, as if this handler had never been: the signal stays
    // blocked until this returns, and then goes to that handler or ends the process.
    std::size_t i = 0;
    while (Signals[i] != signal) {
        ++i;
    }
    ::sigaction(signal, &previous[i], nullptr);
    ::raise(signal);
    errno = savedErrno;
}

bool isOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == &onSignal;
}

bool isIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Checked at every file kept rather than once, so that a handler set later in ours' place
// (and a signal handed on) does not leave the next file unguarded. A signal ignored is left
// so: it ends nothing.
void install() {
    static std::mutex installing;
    const std::lock_guard lock(installing);
    struct sigaction action {};
    action.sa_handler = &onSignal;
    action.sa_flags = SA_RESTART;
    // One of the others arriving meanwhile would find a slot Busy and pass it by.
    sigemptyset(&action.sa_mask);
    for (const int signal : Signals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        struct sigaction current {};
        if (::sigaction(Signals[i], nullptr, &current) == 0 && !isOurs(current) &&
            !isIgnored(current)) {
            previous[i] = current;
            ::sigaction(Signals[i], &action, nullptr);
        }
    }
}

} // namespace

RemoveOnSignal::RemoveOnSignal(const std::string& path) {
    install();
    if (path.size() >= PATH_MAX) {
        return;
    }
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        int free = Free;
        if (slots[i].state.compare_exchange_strong(free, Busy)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(Held);
            slot_ = i;
            return;
        }
    }
}

RemoveOnSignal::~RemoveOnSignal() {
    if (slot_ < 0) {
        return;
    }
    // Waits out a handler on another thread that is removing the file.
    for (int held = Held; !slots[slot_].state.compare_exchange_weak(held, Free); held = Held) {
    }
}

} // namespace tollivar
