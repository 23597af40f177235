#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

using namespace tollivar;

namespace {

constexpr std::size_t Items = 10000;

// Whether inParallel gives every item to work exactly once.
bool everyItemOnce() {
    std::vector<std::atomic<int>> seen(Items);
    inParallel(Items, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            seen[i].fetch_add(1);
        }
    });
    for (const std::atomic<int>& count : seen) {
        if (count.load() != 1) {
            return false;
        }
    }
    return true;
}

// Whether background work runs while the caller goes on: it waits for the caller's word,
// which a lane that ran it on the calling thread would never give.
bool backgroundRunsAlongside() {
    std::promise<void> go;
    std::atomic<bool> done{false};
    Background work([&done, ready = go.get_future().share()] {
        ready.wait();
        done = true;
    });
    go.set_value();
    work.wait();
    return done.load();
}

} // namespace

TEST(Parallel, BackgroundWorkRunsWhileTheCallerGoesOnAndItsFailureComesBackAtWait) {
    EXPECT_TRUE(backgroundRunsAlongside());

    Background failing([] { throw std::runtime_error("the disk is full"); });
    try {
        failing.wait();
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the disk is full");
    }
    EXPECT_NO_THROW(failing.wait()); // said once

    std::promise<void> released;
    inBackground([&] { released.set_value(); });
    EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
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

TEST(Parallel, AProcessForkedAfterTheHelpersStartedStartsItsOwn) {
    // the helper and background threads are running now
    ASSERT_TRUE(everyItemOnce());
    ASSERT_TRUE(backgroundRunsAlongside());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20); // a child waiting on its parent's helpers would hang: it fails instead
        ::_exit(everyItemOnce() && everyItemOnce() && backgroundRunsAlongside() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child was stopped by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(everyItemOnce()); // and the parent's threads still serve it
    EXPECT_TRUE(backgroundRunsAlongside());
}

namespace {

// Whether alongside runs each of helpers once, and own once, in one call.
bool eachHelperOnce(std::size_t helpers) {
    std::vector<std::atomic<int>> ran(helpers);
    std::atomic<int> own{0};
    alongside(
        helpers, [&](std::size_t h) { ran[h].fetch_add(1); }, [&] { own.fetch_add(1); });
    for (const std::atomic<int>& count : ran) {
        if (count.load() != 1) {
            return false;
        }
    }
    return own.load() == 1;
}

} // namespace

// The kept threads grow and shrink with the calls, and calls from two threads at once (a
// merge reads two files together) each get their helpers, however many are asked.
TEST(Parallel, EveryHelperRunsOnceAsCallsAskForMoreOrFewerAndTwoCallsRunAtOnce) {
    for (const std::size_t helpers : {1, 3, 8, 2, 12, 0, 14, 5}) {
        SCOPED_TRACE(helpers);
        EXPECT_TRUE(eachHelperOnce(helpers));
    }
    for (int round = 0; round < 50; ++round) {
        std::future<bool> other =
            std::async(std::launch::async, [round] { return eachHelperOnce(4 + round % 9); });
        const bool here = eachHelperOnce(12 - round % 7) && everyItemOnce();
        EXPECT_TRUE(other.get() && here) << "round " << round;
    }
}
