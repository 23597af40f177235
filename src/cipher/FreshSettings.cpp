#include "cipher/FreshSettings.h"

#include "platform/Crypto.h"
#include "platform/Parallel.h"

#include <vector>

namespace tollivar {

// Every draw first, on this thread, then the uses shared among the cores: the draws are a
// small part of the work, and the cores then need no hand-off from the drawing thread.
void withFreshSettings(std::size_t count, const AfterDraw& afterDraw, const SettingUse& use) {
    std::vector<SettingSwaps> draws(count);
    const crypto::CleanseOnExit wipeDraws(draws.data(), draws.size() * sizeof(SettingSwaps));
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
