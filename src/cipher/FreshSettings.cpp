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

// Items handed out at a time: enough that handing out costs little, few enough that the
// other cores start soon after the first draws.
constexpr std::size_t Chunk = 32;

} // namespace

// The calling thread draws while the other cores already use what is drawn, then joins them.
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
    std::atomic<std::size_t> drawn{0}; // items whose draws are all made
    std::atomic<std::size_t> next{0};  // the first item no thread has taken yet
    std::atomic<bool> abandoned{false};
    std::vector<std::exception_ptr> failures((count + Chunk - 1) / Chunk);

    auto useChunks = [&] {
        SettingDraw draw;
        const crypto::CleanseOnExit wipeDraw(&draw, sizeof draw);
        char text[SettingLength];
        const crypto::CleanseOnExit wipeText(text, sizeof text);
        for (;;) {
            const std::size_t begin = next.fetch_add(Chunk);
            if (begin >= count) {
                return;
            }
            const std::size_t end = std::min(count, begin + Chunk);
            for (std::size_t seen; (seen = drawn.load(std::memory_order_acquire)) < end;) {
                drawn.wait(seen, std::memory_order_acquire);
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
                failures[begin / Chunk] = std::current_exception();
            }
        }
    };

    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min(cores - 1, count / (2 * Chunk));
    auto publish = [&](std::size_t items) {
        drawn.store(items, std::memory_order_release);
        drawn.notify_all();
    };
    alongside(
        helpers, [&](std::size_t) { useChunks(); },
        [&] {
            try {
                for (std::size_t i = 0; i < count; ++i) {
                    drawSetting(draws[i]);
                    if (afterDraw) {
                        afterDraw(i);
                    }
                    if ((i + 1) % Chunk == 0) {
                        publish(i + 1);
                    }
                }
                publish(count);
            } catch (...) {
                abandoned.store(true);
                publish(count);
                throw;
            }
            useChunks();
        });
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace tollivar
