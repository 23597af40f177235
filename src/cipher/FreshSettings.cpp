#include "cipher/FreshSettings.h"

#include "platform/Crypto.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace tollivar {

namespace {

// Items handed out at a time: a run is drawn in a few microseconds, so the other cores
// start soon after the first draws.
constexpr std::size_t Run = 16;

} // namespace

// The calling thread draws while the other cores already use what is drawn, then joins
// them. They wait for the draws by spinning, not sleeping: a run is drawn in microseconds,
// and waking a sleeping thread takes longer than that.
void withFreshSettings(std::size_t count, const AfterDraw& afterDraw, const SettingUse& use) {
    // The batches of a large rewrite come one after another: they reuse the memory of the
    // draws, wiped after each, instead of faulting in fresh pages every time.
    constexpr std::size_t KeptDraws = 4096;
    thread_local std::vector<SettingSwaps> kept;
    std::vector<SettingSwaps> own;
    std::vector<SettingSwaps>& buffer = count <= KeptDraws ? kept : own;
    if (buffer.size() < count) {
        buffer.resize(count);
    }
    SettingSwaps* const draws = buffer.data();
    const crypto::CleanseOnExit wipeDraws(draws, count * sizeof(SettingSwaps));
    const std::size_t runs = (count + Run - 1) / Run;
    std::atomic<std::size_t> drawn{0}; // items whose draws are all made
    std::atomic<std::size_t> next{0};  // the first run no thread has taken yet
    std::atomic<bool> abandoned{false};
    std::vector<std::exception_ptr> failures(runs);

    auto useRuns = [&] {
        SettingDraw draw;
        const crypto::CleanseOnExit wipeDraw(&draw, sizeof draw);
        char text[SettingLength];
        const crypto::CleanseOnExit wipeText(text, sizeof text);
        for (std::size_t run; (run = next.fetch_add(1)) < runs;) {
            const std::size_t begin = run * Run;
            const std::size_t end = std::min(count, begin + Run);
            for (unsigned spins = 0; drawn.load(std::memory_order_acquire) < end; ++spins) {
                // Yielding after a while leaves the core to a thread with work, if any.
                if (spins < 256) {
                    spinPause();
                } else {
                    std::this_thread::yield();
                }
            }
            if (abandoned.load()) {
                return;
            }
            try {
                for (std::size_t i = begin; i < end; ++i) {
                    arrangeSetting(draws[i], draw);
                    writeSettingText(draw, text);
                    use(i, EnigmaSetting(draw), std::string_view(text, SettingLength));
                }
            } catch (...) {
                failures[run] = std::current_exception();
            }
        }
    };

    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min(cores - 1, count / (4 * Run));
    alongside(
        helpers, [&](std::size_t) { useRuns(); },
        [&] {
            try {
                for (std::size_t i = 0; i < count; ++i) {
                    drawSetting(draws[i]);
                    if (afterDraw) {
                        afterDraw(i);
                    }
                    if ((i + 1) % Run == 0) {
                        drawn.store(i + 1, std::memory_order_release);
                    }
                }
                drawn.store(count, std::memory_order_release);
            } catch (...) {
                abandoned.store(true);
                drawn.store(count, std::memory_order_release);
                throw;
            }
            useRuns();
        });
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace tollivar
