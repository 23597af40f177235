#include "cipher/FreshSettings.h"

#include "platform/Crypto.h"
#include "platform/Parallel.h"

#include <vector>

namespace tollivar {

// Every draw first, on the calling thread, then the rest on all the cores. Drawing is the
// longer part, so handing each few items over to waiting threads as they are drawn gains
// little, and waking those threads again and again cost more than it gained.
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
    for (std::size_t i = 0; i < count; ++i) {
        drawSetting(draws[i]);
        if (afterDraw) {
            afterDraw(i);
        }
    }
    inParallel(count, [&](std::size_t begin, std::size_t end) {
        SettingDraw draw;
        const crypto::CleanseOnExit wipeDraw(&draw, sizeof draw);
        char text[SettingLength];
        const crypto::CleanseOnExit wipeText(text, sizeof text);
        for (std::size_t i = begin; i < end; ++i) {
            arrangeSetting(draws[i], draw);
            writeSettingText(draw, text);
            use(i, EnigmaSetting(draw), std::string_view(text, SettingLength));
        }
    });
}

} // namespace tollivar
