/*
 * Checks the random module for range, fairness and reproducibility. Some cases draw from the
 * default source and accept a statistical margin, while others install their own byte source,
 * which makes the result exact. The last one runs two ways of shuffling from equal scripts and
 * compares both the orders and the next draw.
 */
#include "cipher/Random.h"
#include "support/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

using namespace tollivar;

TEST(Random, DrawsStayInTheClosedRangeAndReachBothEnds) {
    struct Case {
        std::uint64_t lo, hi;
    };
    const Case cases[] = {{0, 0}, {7, 7}, {0, 1}, {0, 49}, {0, 95}, {32, 126}, {0, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hi);
        bool sawLo = false, sawHi = false;
        // The widest range here has 301 values, so 20000 draws practically never miss an end.
        for (int i = 0; i < 20000; ++i) {
            const std::uint64_t v = random::uniform(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            sawLo |= v == c.lo;
            sawHi |= v == c.hi;
        }
        EXPECT_TRUE(sawLo && sawHi);
    }
    // These ranges are too wide for the ends to turn up by chance, so only the bounds are checked.
    for (const Case& c : {Case{10, 70000}, Case{0, 1ULL << 32}, Case{5, UINT64_MAX}}) {
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t v = random::uniform(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
        }
    }
}

namespace {

// Wider than 16 bits so that it can reach 65536 and be compared, although only its low 16 bits are
// handed out. Reset it before each use.
std::uint32_t counterWord = 0;

// Every 16-bit word once, in order: an unbiased draw then hits each value equally often.
void everyWordOnce(std::span<unsigned char> out) {
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        out[i] = static_cast<unsigned char>(counterWord & 0xFF);
        out[i + 1] = static_cast<unsigned char>((counterWord >> 8) & 0xFF);
        ++counterWord;
    }
}

} // namespace

TEST(Random, SmallRangesFavourNoValue) {
    for (std::uint64_t range : {3u, 50u, 95u, 96u, 1000u}) {
        SCOPED_TRACE(range);
        counterWord = 0;
        random::ScopedByteSource source(&everyWordOnce);
        // The largest multiple of range within the 65536 words. For 50 the remainder is 36,
        // leaving 65500 draws, so each value must occur exactly 1310 times.
        const std::uint64_t accepted = 65536 - 65536 % range;
        std::map<std::uint64_t, int> counts;
        for (std::uint64_t i = 0; i < accepted; ++i) {
            ++counts[random::uniform(0, range - 1)];
        }
        // Counts the words the source has written, not the values accepted, so it must be 65536
        // even where accepted is smaller.
        EXPECT_EQ(counterWord, 65536u) << "every word used exactly once";
        ASSERT_EQ(counts.size(), range);
        for (const auto& [value, count] : counts) {
            EXPECT_EQ(count, static_cast<int>(accepted / range)) << value;
        }
    }
}

TEST(Random, ShuffleGivesEveryOrderAndKeepsTheElements) {
    std::map<std::vector<int>, int> seen;
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> v = {1, 2, 3};
        random::shuffle(v.begin(), v.end());
        ++seen[v];
    }
    // Checked first, because the loop sees only orders that occurred. Each of the six is expected
    // about 1000 times, with a standard deviation near 29, so the limits leave ample room.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        EXPECT_GT(count, 800);
        EXPECT_LT(count, 1200);
    }
    std::vector<int> big(96);
    std::iota(big.begin(), big.end(), 0);
    random::shuffle(big.begin(), big.end());
    std::vector<int> sortedBack = big;
    std::sort(sortedBack.begin(), sortedBack.end());
    for (int i = 0; i < 96; ++i) {
        ASSERT_EQ(sortedBack[i], i);
    }
}

// Swaps drawn now and applied later give the order the inlined shuffle gives from the same
// bytes, and leave the source where it leaves it. Thousands of settings' worth cross the
// refills of the pool and meet the draws that are made again.
TEST(Random, DrawnSwapsAppliedLaterGiveTheSameOrderAsTheShuffle) {
    struct Case {
        std::size_t size, rounds;
    };
    // Sizes 0 and 1 have nothing to swap; 256 is the most items a byte can number without repeats.
    for (const Case c :
         {Case{0, 1}, Case{1, 1}, Case{2, 50}, Case{9, 50}, Case{96, 3000}, Case{256, 200}}) {
        SCOPED_TRACE(c.size);
        std::vector<std::vector<unsigned char>> shuffled(c.rounds), arranged(c.rounds);
        // The next draw after each way of shuffling; the two agree only if both used up the same
        // amount of randomness.
        std::uint64_t after[2];
        {
            const tollivar::testing::ScriptedRandom script(c.size + 7);
            for (std::vector<unsigned char>& items : shuffled) {
                items.resize(c.size);
                std::iota(items.begin(), items.end(), 0);
                random::shuffleBytes(items);
            }
            after[0] = random::uniform(0, UINT64_MAX - 1);
        }
        {
            const tollivar::testing::ScriptedRandom script(c.size + 7);
            // All swaps are drawn before any is applied, and the size of each buffer tells
            // drawSwaps how many items it is for.
            std::vector<std::vector<unsigned char>> swaps(c.rounds);
            for (std::vector<unsigned char>& drawn : swaps) {
                drawn.resize(c.size);
                random::drawSwaps(drawn);
            }
            after[1] = random::uniform(0, UINT64_MAX - 1);
            for (std::size_t round = 0; round < c.rounds; ++round) {
                arranged[round].resize(c.size);
                std::iota(arranged[round].begin(), arranged[round].end(), 0);
                random::applySwaps(arranged[round], swaps[round]);
            }
        }
        EXPECT_EQ(arranged, shuffled);
        EXPECT_EQ(after[0], after[1]);
    }
}
