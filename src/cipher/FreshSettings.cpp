#include "cipher/FreshSettings.h"

#include "cipher/Crypto.h"
#include "cipher/Parallel.h"

#include <vector>

namespace tollivar {

void withFreshSettings(std::size_t count, const AfterDraw& afterDraw, const SettingUse& use) {
    std::vector<SettingDraw> draws(count);
    const crypto::CleanseOnExit wipeDraws(draws.data(), draws.size() * sizeof(SettingDraw));
    for (std::size_t i = 0; i < count; ++i) {
        drawSetting(draws[i]);
        if (afterDraw) {
            afterDraw(i);
        }
    }
    inParallel(count, [&](std::size_t begin, std::size_t end) {
        char text[SettingLength];
        const crypto::CleanseOnExit wipeText(text, sizeof text);
        for (std::size_t i = begin; i < end; ++i) {
            writeSettingText(draws[i], text);
            use(i, EnigmaSetting(draws[i]), std::string_view(text, SettingLength));
        }
    });
}

} // namespace tollivar
