#include "platform/Parallel.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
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
    bool stopping_ = false;
};

// The helper lane: threads that take a share of one call's work, started as calls first
// need them.
class HelperPool : KeptThreads<HelperPool> {
    friend KeptThreads<HelperPool>;

public:
    static HelperPool& instance() {
        static HelperPool pool;
        return pool;
    }

    ~HelperPool() { stopThreads(); }

    // Takes the pool for one call; false while another call has it.
    bool take() { return !taken_.exchange(true, std::memory_order_acquire); }
    void give() { taken_.store(false, std::memory_order_release); }

    // Hands work to the first wanted threads, starting those missing as far as the system
    // allows; returns how many took it.
    std::size_t start(std::size_t wanted, const HelperWork& work) {
        std::unique_lock lock(mutex_);
        while (threads_.size() < wanted) {
            try {
                threads_.emplace_back([this, index = threads_.size()] { serve(index); });
            } catch (const std::system_error&) {
                break;
            }
        }
        const std::size_t taking = std::min(wanted, threads_.size());
        work_ = &work;
        taking_ = taking;
        running_ = taking;
        ++round_;
        lock.unlock();
        wake_.notify_all();
        return taking;
    }

    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return running_ == 0; });
        work_ = nullptr;
    }

private:
    HelperPool() = default;

    void afterFork() {
        new (&done_) std::condition_variable;
        work_ = nullptr;
        taking_ = 0;
        running_ = 0;
        taken_.store(false);
    }

    void serve(std::size_t index) {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) {
                return;
            }
            seen = round_;
            if (index >= taking_) {
                continue;
            }
            const HelperWork& work = *work_;
            lock.unlock();
            work(index);
            lock.lock();
            if (--running_ == 0) {
                done_.notify_all();
            }
        }
    }

    std::condition_variable done_;
    const HelperWork* work_ = nullptr;
    std::size_t taking_ = 0;  // threads of this round
    std::size_t running_ = 0; // of those, the ones not done yet
    std::uint64_t round_ = 0;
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

void alongside(std::size_t helpers, const HelperWork& helper, const std::function<void()>& own) {
    HelperPool& pool = HelperPool::instance();
    const bool pooled = helpers > 0 && pool.take();
    std::size_t started = 0;
    std::vector<std::thread> ownThreads;
    if (pooled) {
        started = pool.start(helpers, helper);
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
            pool.wait();
            pool.give();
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
                const std::function<void(std::size_t begin, std::size_t end)>& work) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::clamp<std::size_t>(count / FewestPerThread, 1, cores);
    if (threads == 1) {
        work(0, count);
        return;
    }
    // Handed out a run at a time rather than split in equal parts, so that a thread that
    // starts late or runs slow leaves its share to the others instead of holding them up.
    const std::size_t runs = (count + FewestPerThread - 1) / FewestPerThread;
    std::vector<std::exception_ptr> failures(runs);
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        for (std::size_t run; (run = next.fetch_add(1)) < runs;) {
            try {
                work(run * FewestPerThread, std::min(count, (run + 1) * FewestPerThread));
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
