#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace tollivar;

namespace {

constexpr std::size_t Items = 10000;

// Whether inParallel gives every item to work exactly once.
bool everyItemOnce(std::size_t count = Items, std::size_t runSize = 0) {
    std::vector<std::atomic<int>> seen(count);
    inParallel(
        count,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                seen[i].fetch_add(1);
            }
        },
        runSize);
    return std::all_of(seen.begin(), seen.end(),
                       [](const std::atomic<int>& times) { return times.load() == 1; });
}

} // namespace

// Counts around the points where a call stays on the calling thread, splits in two, and
// reaches the most runs a call makes, a few per core; no run is smaller than the least asked, and a
// count too small to split runs on the caller alone.
TEST(Parallel, EveryItemRunsOnceInRunsNoSmallerThanTheLeastAsked) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    struct Case {
        std::size_t count, runSize, least; // least: the default's when runSize is 0
    };
    const Case cases[] = {{0, 0, 64},
                          {1, 0, 64},
                          {63, 0, 64},
                          {64, 0, 64},
                          {127, 0, 64},
                          {128, 0, 64},
                          {129, 0, 64},
                          {4 * 64 * cores - 1, 0, 64},
                          {4 * 64 * cores, 0, 64},
                          {4 * 64 * cores + 1, 0, 64},
                          {Items, 0, 64},
                          {1, 1, 1},
                          {2, 1, 1},
                          {cores + 1, 1, 1},
                          {5, 3, 3},
                          {6, 3, 3},
                          {2999, 1000, 1000},
                          {3001, 1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items, runs of " + std::to_string(c.runSize));
        EXPECT_TRUE(everyItemOnce(c.count, c.runSize));

        std::mutex guard;
        std::vector<std::size_t> sizes;
        bool elsewhere = false;
        const std::thread::id caller = std::this_thread::get_id();
        inParallel(
            c.count,
            [&](std::size_t begin, std::size_t end) {
                const std::lock_guard lock(guard);
                sizes.push_back(end - begin);
                elsewhere |= std::this_thread::get_id() != caller;
            },
            c.runSize);
        EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), std::min(c.count, c.least));
        EXPECT_LE(sizes.size(), 4 * cores);
        if (c.count < 2 * c.least) {
            EXPECT_EQ(sizes.size(), 1u);
            EXPECT_FALSE(elsewhere);
        }
    }
}

TEST(Parallel, TheFirstFailureByItemOrderIsThrownWhicheverCoreMetIt) {
    for (const std::size_t first : {std::size_t{70}, std::size_t{5000}, Items - 1}) {
        SCOPED_TRACE(first);
        try {
            inParallel(Items, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    if (i == first || i == first + 1 || i == Items - 1) {
                        throw std::runtime_error(std::to_string(i));
                    }
                }
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), std::to_string(first));
        }
    }
}

// A merge reads two files at once, and a run's work may share its own items out again.
TEST(Parallel, NestedCallsAndCallsFromTwoThreadsAtOnceEachRunEveryItemOnce) {
    std::vector<std::atomic<int>> seen(1000);
    std::atomic<int> innerFaults{0};
    inParallel(seen.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            seen[i].fetch_add(1);
        }
        innerFaults += everyItemOnce(2000) ? 0 : 1;
    });
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(),
                            [](const std::atomic<int>& times) { return times.load() == 1; }));
    EXPECT_EQ(innerFaults.load(), 0);

    for (int round = 0; round < 50; ++round) {
        std::future<bool> other = std::async(std::launch::async, [] { return everyItemOnce(); });
        const bool here = everyItemOnce();
        EXPECT_TRUE(other.get() && here) << "round " << round;
    }
}

// The kept threads are not in a forked child (a benchmark reads a vault in one): its calls
// run on its own thread instead of waiting for them.
TEST(Parallel, AForkedChildRunsItsCallsOnItsOwnThread) {
    ASSERT_TRUE(everyItemOnce()); // the threads are kept now
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20); // a hang fails the test instead
        std::thread::id ranOn;
        inParallel(Items, [&](std::size_t, std::size_t) { ranOn = std::this_thread::get_id(); });
        ::_exit(everyItemOnce() && ranOn == std::this_thread::get_id() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child was stopped by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
