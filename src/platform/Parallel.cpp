#include "platform/Parallel.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tollivar {

namespace {

// Below this many items a thread costs more than it saves.
constexpr std::size_t FewestPerThread = 64;

// The threads of one lane, kept waiting for work from one use to the next. A child forked
// from a process with them has none of the threads: it forgets them (they cannot be joined
// there), and Lane::afterFork() what they were doing, so that the child starts its own as it
// needs them. The lock is held across the fork, so that the child's copy of it is not taken
// forever.
template <class Lane>
class KeptThreads {
protected:
    KeptThreads() {
        ::pthread_atfork([] { Lane::instance().mutex_.lock(); },
                         [] { Lane::instance().mutex_.unlock(); },
                         [] {
                             Lane& lane = Lane::instance();
                             lane.forgetThreads();
                             lane.afterFork();
                             lane.mutex_.unlock();
                         });
    }

    // Stops and joins the threads: the lane's destructor calls it while what they use is
    // still there.
    void stopThreads() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    void forgetThreads() {
        new std::vector<std::thread>(std::move(threads_)); // never destroyed, so never joined
        threads_.clear();
        // The parent's waiting threads are still counted in it; fresh ones count none.
        new (&wake_) std::condition_variable;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false}; // set under the lock; read without it by spinners
};

// The helper lane: threads that take a share of one call's work, started as calls first
// need them. It has two groups of them, so that two calls at once (a merge opens two files
// together) each find theirs.
template <int Group>
class HelperPool : KeptThreads<HelperPool<Group>> {
    friend KeptThreads<HelperPool<Group>>;
    using Base = KeptThreads<HelperPool<Group>>;
    using Base::mutex_;
    using Base::stopping_;
    using Base::threads_;
    using Base::wake_;

public:
    static HelperPool& instance() {
        static HelperPool pool;
        return pool;
    }

    ~HelperPool() { this->stopThreads(); }

    // Takes the pool for one call; false while another call has it.
    bool take() { return !taken_.exchange(true, std::memory_order_acquire); }
    void give() { taken_.store(false, std::memory_order_release); }

    // Hands work to the first wanted threads, starting those missing as far as the system
    // allows; returns how many took it.
    std::size_t start(std::size_t wanted, const HelperWork& work) {
        std::unique_lock lock(mutex_);
        while (threads_.size() < wanted) {
            try {
                // It takes part from the round this call starts on.
                threads_.emplace_back(
                    [this, index = threads_.size(), seen = round_.load()] { serve(index, seen); });
            } catch (const std::system_error&) {
                break;
            }
        }
        const std::size_t taking = std::min(wanted, threads_.size());
        work_ = &work;
        running_.store(taking);
        // Spinning threads see it here.
        round_.store(nextRound(round_.load(), taking), std::memory_order_release);
        const bool anyAsleep = sleepers_ > 0;
        lock.unlock();
        if (anyAsleep) {
            wake_.notify_all();
        }
        return taking;
    }

    void wait() {
        if (!spinUntil([&] { return running_.load(std::memory_order_acquire) == 0; })) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return running_.load(std::memory_order_acquire) == 0; });
        }
        work_ = nullptr;
    }

private:
    HelperPool() = default;

    void afterFork() {
        new (&done_) std::condition_variable;
        work_ = nullptr;
        running_.store(0);
        sleepers_ = 0;
        taken_.store(false);
    }

    // The rounds of one operation (a file read or sealed batch by batch) follow each other
    // within a fraction of a millisecond, and waking a sleeping thread takes about as long as
    // a round's work: so the threads spin that long first. Spinning yields the core now and
    // then, for a thread with work.
    template <class Done>
    static bool spinUntil(const Done& done) {
        constexpr auto SpinFor = std::chrono::microseconds(250);
        const auto until = std::chrono::steady_clock::now() + SpinFor;
        for (unsigned spins = 1;; ++spins) {
            if (done()) {
                return true;
            }
            if (spins % 64 == 0) {
                if (std::chrono::steady_clock::now() > until) {
                    return false;
                }
                std::this_thread::yield();
            } else {
                spinPause();
            }
        }
    }

    void serve(std::size_t index, std::uint64_t seen) {
        for (;;) {
            const auto called = [&] {
                return stopping_.load() || round_.load(std::memory_order_acquire) != seen;
            };
            if (!spinUntil(called)) {
                std::unique_lock lock(mutex_);
                ++sleepers_;
                wake_.wait(lock, called);
                --sleepers_;
            }
            if (stopping_.load()) {
                return;
            }
            seen = round_.load(std::memory_order_acquire);
            if (index >= takingIn(seen)) {
                continue;
            }
            (*work_)(index);
            if (running_.fetch_sub(1) == 1) {
                // Under the lock, so that a caller about to sleep in wait() gets the call.
                const std::lock_guard lock(mutex_);
                done_.notify_all();
            }
        }
    }

    // A round is its number and how many threads take part in it, in one word: a thread that
    // took no part in the last round may see the next one only as it starts.
    static std::uint64_t nextRound(std::uint64_t round, std::size_t taking) {
        return ((round >> 32) + 1) << 32 | taking;
    }
    static std::size_t takingIn(std::uint64_t round) {
        return round & 0xFFFFFFFF;
    }

    std::condition_variable done_;
    // Set by start() before the round; the threads taking part read it after they see that.
    const HelperWork* work_ = nullptr;
    std::atomic<std::size_t> running_{0}; // threads of this round not done yet
    std::atomic<std::uint64_t> round_{0}; // changed under the lock
    std::size_t sleepers_ = 0;            // threads asleep on wake_; under the lock
    std::atomic<bool> taken_{false};
};

// The background lane: threads that each take the next queued work, started when none is
// free.
class BackgroundThreads : KeptThreads<BackgroundThreads> {
    friend KeptThreads<BackgroundThreads>;

public:
    static BackgroundThreads& instance() {
        static BackgroundThreads threads;
        return threads;
    }

    ~BackgroundThreads() { stopThreads(); }

    // False when no thread is free and none could be started: the caller runs work itself.
    bool queue(std::function<void()>& work) {
        std::unique_lock lock(mutex_);
        if (idle_ <= queued_.size()) {
            try {
                threads_.emplace_back([this] { serve(); });
                ++idle_;
            } catch (const std::system_error&) {
                return false;
            }
        }
        queued_.push_back(std::move(work));
        lock.unlock();
        wake_.notify_one();
        return true;
    }

private:
    BackgroundThreads() = default;

    void afterFork() {
        queued_.clear();
        idle_ = 0;
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
            if (queued_.empty()) {
                return;
            }
            std::function<void()> work = std::move(queued_.front());
            queued_.pop_front();
            --idle_;
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
            ++idle_;
        }
    }

    std::deque<std::function<void()>> queued_;
    std::size_t idle_ = 0; // threads waiting for work
};

} // namespace

Background::Background(std::function<void()> work) {
    // Held by the queued work and run there; the future tells when it has ended, and how.
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    ended_ = task->get_future();
    std::function<void()> run = [task] { (*task)(); };
    if (!BackgroundThreads::instance().queue(run)) {
        run();
    }
}

Background::~Background() {
    // What the work threw is dropped with its owner: nobody is left to act on it.
    if (ended_.valid()) {
        ended_.wait();
    }
}

Background& Background::operator=(Background&& other) noexcept {
    if (this != &other) {
        if (ended_.valid()) {
            ended_.wait();
        }
        ended_ = std::move(other.ended_);
    }
    return *this;
}

void Background::wait() {
    if (ended_.valid()) {
        ended_.get();
    }
}

void inBackground(std::function<void()> work) {
    if (!BackgroundThreads::instance().queue(work)) {
        work();
    }
}

namespace {

// A group of the pool's helpers, taken for one call when one is free.
class TakenGroup {
public:
    explicit TakenGroup(bool wanted) {
        if (wanted && HelperPool<0>::instance().take()) {
            group_ = 0;
        } else if (wanted && HelperPool<1>::instance().take()) {
            group_ = 1;
        }
    }
    TakenGroup(const TakenGroup&) = delete;
    TakenGroup& operator=(const TakenGroup&) = delete;

    bool taken() const { return group_ >= 0; }
    std::size_t start(std::size_t wanted, const HelperWork& work) {
        return group_ == 0 ? HelperPool<0>::instance().start(wanted, work)
                           : HelperPool<1>::instance().start(wanted, work);
    }
    // Waits for the helpers, and gives the group back.
    void end() {
        if (group_ == 0) {
            HelperPool<0>::instance().wait();
            HelperPool<0>::instance().give();
        } else {
            HelperPool<1>::instance().wait();
            HelperPool<1>::instance().give();
        }
    }

private:
    int group_ = -1;
};

} // namespace

void alongside(std::size_t helpers, const HelperWork& helper, const std::function<void()>& own) {
    TakenGroup group(helpers > 0);
    const bool pooled = group.taken();
    std::size_t started = 0;
    std::vector<std::thread> ownThreads;
    if (pooled) {
        started = group.start(helpers, helper);
    } else {
        ownThreads.reserve(helpers);
        for (; started < helpers; ++started) {
            try {
                ownThreads.emplace_back(helper, started);
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    auto join = [&] {
        if (pooled) {
            group.end();
        }
        for (std::thread& thread : ownThreads) {
            thread.join();
        }
    };
    try {
        own();
    } catch (...) {
        join();
        throw;
    }
    for (std::size_t h = started; h < helpers; ++h) {
        helper(h);
    }
    join();
}

void inParallel(std::size_t count,
                const std::function<void(std::size_t begin, std::size_t end)>& work,
                std::size_t runSize) {
    const std::size_t perRun = runSize > 0 ? runSize : FewestPerThread;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::clamp<std::size_t>(count / perRun, 1, cores);
    if (threads == 1) {
        work(0, count);
        return;
    }
    // Handed out a run at a time rather than split in equal parts, so that a thread that
    // starts late or runs slow leaves its share to the others instead of holding them up.
    const std::size_t runs = (count + perRun - 1) / perRun;
    std::vector<std::exception_ptr> failures(runs);
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        for (std::size_t run; (run = next.fetch_add(1)) < runs;) {
            try {
                work(run * perRun, std::min(count, (run + 1) * perRun));
            } catch (...) {
                failures[run] = std::current_exception();
            }
        }
    };
    alongside(
        threads - 1, [&](std::size_t) { take(); }, take);
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void inBatches(std::span<const std::string> texts, std::size_t bytes, std::size_t perText,
               const std::function<void(std::span<const std::string> run)>& each) {
    std::size_t begin = 0;
    std::size_t size = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        size += texts[i].size() + perText;
        if (size >= bytes) {
            each(texts.subspan(begin, i + 1 - begin));
            begin = i + 1;
            size = 0;
        }
    }
    if (begin < texts.size()) {
        each(texts.subspan(begin));
    }
}

} // namespace tollivar
