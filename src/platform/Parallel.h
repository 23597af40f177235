#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <span>
#include <string>

// Every thread of the engine comes from the one pool here, in two lanes: helpers that share
// one call's work among the cores (alongside, inParallel: the reading, sealing and sharing of
// records), and background work that runs while the caller goes on (Background, inBackground:
// a rewrite's pieces going into the file, a replaced file let go of). The threads of each
// lane are kept from one use to the next; a forked child starts afresh with none.
namespace tollivar {

using HelperWork = std::function<void(std::size_t helper)>;

// Runs helper(h) for h = 0 to helpers - 1, each on a thread of its own, while the calling
// thread runs own(), and returns once all are done; what own() throws is thrown then. The
// threads are kept for the next call, since starting one costs as much as a small batch's
// work; a call made while another has them starts threads of its own. A helper that gets no
// thread runs on the calling thread after own(). helper must not throw.
void alongside(std::size_t helpers, const HelperWork& helper, const std::function<void()>& own);

// Runs work(begin, end) over the items 0 to count, in runs of a few dozen items handed out
// to the machine's cores as each is free, and returns once every run is done; the first
// failure, by item order, is thrown again on the calling thread. For deterministic work only:
// every random draw stays on the calling thread, before or after.
// Items that cost much each (a piece of a large file) come in runs of runSize instead.
void inParallel(std::size_t count,
                const std::function<void(std::size_t begin, std::size_t end)>& work,
                std::size_t runSize = 0);

// Cuts texts, in order, into runs of whole texts holding about bytes each, counting
// perText more for each text (what its output adds to it), at least one text a run, and
// calls each(run) for every run in turn: enough work per run to share among the cores, with
// a bounded amount of output in memory at a time.
void inBatches(std::span<const std::string> texts, std::size_t bytes, std::size_t perText,
               const std::function<void(std::span<const std::string> run)>& each);

// A pause in a spin-wait for another thread, which leaves the core's other hyperthread room.
inline void spinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Work running on a background thread of the pool while the caller goes on. Where the
// system gives no thread, it runs at once on the calling thread.
class Background {
public:
    Background() = default; // nothing running
    explicit Background(std::function<void()> work);
    // Waits for the work; what it threw is dropped.
    ~Background();
    Background(Background&&) noexcept = default;
    Background& operator=(Background&& other) noexcept;

    // Returns once the work has ended, throwing what it threw; once.
    void wait();

private:
    std::future<void> ended_;
};

// The same for work nobody waits for; it must not throw.
void inBackground(std::function<void()> work);

} // namespace tollivar
