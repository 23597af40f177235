#include "cipher/FreshSettings.h"
#include "cipher/EnigmaSetting.h"
#include "cipher/Random.h"
#include "support/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace tollivar;

namespace {

// What one thread drawing in item order gives: each item's setting, then its own draw.
struct Drawn {
    std::vector<std::string> settings;
    std::vector<std::uint64_t> own;
};

Drawn drawnInOrder(std::size_t count) {
    Drawn drawn;
    for (std::size_t i = 0; i < count; ++i) {
        drawn.settings.push_back(settingText(drawSetting()));
        drawn.own.push_back(random::uniform(0, 9));
    }
    return drawn;
}

} // namespace

// Shared among the cores, every item still gets the setting and the draws that one thread
// drawing in item order gives.
TEST(FreshSettings, EveryItemGetsTheSettingDrawnForItInItemOrder) {
    for (const std::size_t count : {1, 15, 16, 17, 1000, 5000}) {
        SCOPED_TRACE(count);
        Drawn expected;
        {
            const tollivar::testing::ScriptedRandom script(count);
            expected = drawnInOrder(count);
        }
        Drawn got{std::vector<std::string>(count), std::vector<std::uint64_t>(count)};
        std::vector<int> uses(count);
        {
            const tollivar::testing::ScriptedRandom script(count);
            withFreshSettings(
                count, [&](std::size_t i) { got.own[i] = random::uniform(0, 9); },
                [&](std::size_t i, const EnigmaSetting& setting, std::string_view text) {
                    ++uses[i];
                    got.settings[i] = std::string(text);
                    // The setting given is the one its text names.
                    EXPECT_EQ(setting.transform("Tollivar"),
                              EnigmaSetting(text).transform("Tollivar"));
                });
        }
        std::size_t wrong = 0; // counted, since thousands of settings make no readable message
        for (std::size_t i = 0; i < count; ++i) {
            wrong += got.settings[i] != expected.settings[i] || got.own[i] != expected.own[i] ||
                     uses[i] != 1;
        }
        EXPECT_EQ(wrong, 0u) << "items given another setting or draw, or used other than once";
    }
}

TEST(FreshSettings, TheFirstFailureByItemOrderIsThrown) {
    const auto failAt = [](std::size_t item) {
        return [item](std::size_t i, const EnigmaSetting&, std::string_view) {
            if (i == item || i == item + 500) {
                throw std::runtime_error("item " + std::to_string(i));
            }
        };
    };
    for (const std::size_t item : {0, 37, 1999}) {
        try {
            withFreshSettings(2500, nullptr, failAt(item));
            ADD_FAILURE() << "no failure thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "item " + std::to_string(item));
        }
    }
    // A failing draw stops the uses waiting for it.
    EXPECT_THROW(
        withFreshSettings(
            2500,
            [](std::size_t i) {
                if (i == 700) {
                    throw std::runtime_error("draw");
                }
            },
            [](std::size_t i, const EnigmaSetting&, std::string_view) { EXPECT_LT(i, 700u); }),
        std::runtime_error);
}
