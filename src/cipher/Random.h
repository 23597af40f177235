#pragma once

#include <cstdint>
#include <span>
#include <utility>

// The one wrapper over the operating system's secure random generator. Every random draw
// of the program goes through here.
namespace tollivar::random {

// A uniformly drawn integer from lo to hi, both included (lo <= hi).
std::uint64_t uniform(std::uint64_t lo, std::uint64_t hi);

// Fisher-Yates: every order equally likely.
template <class RandomIt>
void shuffle(RandomIt first, RandomIt last) {
    const auto count = last - first;
    for (auto i = count - 1; i > 0; --i) {
        const auto j = static_cast<decltype(i)>(uniform(0, static_cast<std::uint64_t>(i)));
        using std::swap;
        swap(first[i], first[j]);
    }
}

// Fisher-Yates over bytes, with the draws inlined: settings need five of these each.
// Gives the same order as shuffle() from the same random bytes.
void shuffleBytes(std::span<unsigned char> items);

// The draws of shuffleBytes() over up to 256 items, without the swapping: swaps[k] is the
// k-th draw, the place that item n - 1 - k trades with, as shuffleBytes() draws them (the
// last item first). Swapping draws nothing, so applySwaps() may run later and on any thread.
void drawSwaps(std::span<unsigned char> swaps);
void applySwaps(std::span<unsigned char> items, std::span<const unsigned char> swaps);

// Where the random bytes come from. Tests swap in a scripted source to check the order
// of draws; the program never does.
using ByteSource = void (*)(std::span<unsigned char> out);

class ScopedByteSource {
public:
    explicit ScopedByteSource(ByteSource source);
    ~ScopedByteSource();
    ScopedByteSource(const ScopedByteSource&) = delete;
    ScopedByteSource& operator=(const ScopedByteSource&) = delete;

private:
    ByteSource previous_;
};

} // namespace tollivar::random
