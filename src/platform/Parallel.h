#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

// The engine's threads: inParallel shares one call's items among the cores, on threads kept
// asleep between calls.
namespace tollivar {

// Runs work(begin, end) over the items 0 to count, split in order into a few runs per core
// that the cores take as each is free, and returns once every run is done; the first failure, by
// item order, is thrown again on the calling thread. No run is smaller than runSize items (a
// default when 0), so a small count runs on the calling thread alone. For deterministic work only:
// every random draw stays on the calling thread, before or after.
void inParallel(std::size_t count,
                const std::function<void(std::size_t begin, std::size_t end)>& work,
                std::size_t runSize = 0);

// Cuts texts, in order, into runs of whole texts holding about bytes each, counting
// perText more for each text (what its output adds to it), at least one text a run, and
// calls each(run) for every run in turn: enough work per run to share among the cores, with
// a bounded amount of output in memory at a time.
void inBatches(std::span<const std::string> texts, std::size_t bytes, std::size_t perText,
               const std::function<void(std::span<const std::string> run)>& each);

} // namespace tollivar
