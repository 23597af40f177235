#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <span>
#include <string>

// The engine's threads: inParallel shares one call's items among the cores, on threads kept
// asleep between calls.
namespace tollivar {

// Runs work(begin, end) over the items 0 to count, split in order into about one run per
// core, and returns once every run is done; the first failure, by item order, is thrown
// again on the calling thread. No run is smaller than runSize items (a default when 0),
// so a small count runs on the calling thread alone. For deterministic work only: every
// random draw stays on the calling thread, before or after.
void inParallel(std::size_t count,
                const std::function<void(std::size_t begin, std::size_t end)>& work,
                std::size_t runSize = 0);

// Cuts texts, in order, into runs of whole texts holding about bytes each, counting
// perText more for each text (what its output adds to it), at least one text a run, and
// calls each(run) for every run in turn: enough work per run to share among the cores, with
// a bounded amount of output in memory at a time.
void inBatches(std::span<const std::string> texts, std::size_t bytes, std::size_t perText,
               const std::function<void(std::span<const std::string> run)>& each);

// Kept for the key derivation of a change of master password: work on a thread of its own
// while the caller goes on.
class Background {
public:
    Background() = default; // nothing running
    explicit Background(std::function<void()> work);
    // Letting go of it, by destruction or by a move over it, waits for the work and drops
    // what it threw.
    Background(Background&&) noexcept = default;
    Background& operator=(Background&&) noexcept = default;

    // Returns once the work has ended, throwing what it threw; once.
    void wait();

private:
    std::future<void> ended_; // from std::async, whose last holder waits for the work
};

// To be removed: runs work at once on the calling thread.
void inBackground(std::function<void()> work);

} // namespace tollivar
