#include "platform/Parallel.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <semaphore>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tollivar {

namespace {

// The cores this process may run on: fewer than the machine's under taskset or a container's
// limit, where a thread for every core of the machine would only wait its turn.
std::size_t coresAllowed() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// Below this many items a thread costs more than it saves.
constexpr std::size_t FewestPerRun = 64;
// Runs a core may take in one call: a thread that wakes late leaves its share to the others.
constexpr std::size_t RunsPerCore = 4;

// Threads kept asleep from one call to the next: starting one costs about as much as a
// small batch's work, and an operation shares out a batch at a time.
class KeptThreads {
public:
    // Never destroyed: its threads sleep until the process ends.
    static KeptThreads& instance() {
        static KeptThreads& kept = *new KeptThreads;
        return kept;
    }

    // Runs take() on the calling thread and on up to threads - 1 kept threads at once, and
    // returns once every one has returned. False, with nothing run, while another call has
    // them, or in a forked child, which has none of them. take must not throw.
    bool share(std::size_t threads, const std::function<void()>& take) {
        if (::getpid() != owner_ || taken_.exchange(true, std::memory_order_acquire)) {
            return false;
        }
        while (helpers_.size() + 1 < threads) {
            try {
                auto helper = std::make_unique<Helper>();
                helper->thread = std::thread([this, &go = helper->go] { serve(go); });
                helpers_.push_back(std::move(helper));
            } catch (const std::exception&) {
                break; // the system gives no more threads
            }
        }
        const std::size_t helping = std::min(threads - 1, helpers_.size());
        take_ = &take;
        working_.store(helping);
        for (std::size_t h = 0; h < helping; ++h) {
            helpers_[h]->go.release();
        }
        take();
        if (helping > 0) {
            done_.acquire();
        }
        taken_.store(false, std::memory_order_release);
        return true;
    }

private:
    struct Helper {
        std::binary_semaphore go{0};
        std::thread thread;
    };

    KeptThreads() = default;

    // Takes its share of every call that wakes this thread.
    void serve(std::binary_semaphore& go) {
        for (;;) {
            go.acquire();
            (*take_)();
            if (working_.fetch_sub(1) == 1) {
                done_.release();
            }
        }
    }

    const pid_t owner_ = ::getpid();
    std::atomic<bool> taken_{false}; // a call has the threads
    std::vector<std::unique_ptr<Helper>> helpers_;
    const std::function<void()>* take_ = nullptr; // the call's, set before it wakes any
    std::atomic<std::size_t> working_{0};         // threads still taking runs
    std::binary_semaphore done_{0};               // the last of them is done
};

} // namespace

void inParallel(std::size_t count,
                const std::function<void(std::size_t begin, std::size_t end)>& work,
                std::size_t runSize) {
    const std::size_t fewest = runSize > 0 ? runSize : FewestPerRun;
    static const std::size_t allowed = coresAllowed();
    const std::size_t runs = std::clamp<std::size_t>(count / fewest, 1, RunsPerCore * allowed);
    if (runs > 1) {
        std::vector<std::exception_ptr> failures(runs);
        std::atomic<std::size_t> next{0};
        const std::function<void()> take = [&] {
            for (std::size_t r; (r = next.fetch_add(1)) < runs;) {
                try {
                    work(count * r / runs, count * (r + 1) / runs);
                } catch (...) {
                    failures[r] = std::current_exception();
                }
            }
        };
        if (KeptThreads::instance().share(std::min(runs, allowed), take)) {
            // Runs follow item order, and each stops at its first failure.
            for (const std::exception_ptr& failure : failures) {
                if (failure) {
                    std::rethrow_exception(failure);
                }
            }
            return;
        }
    }
    work(0, count);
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
