#pragma once

#include "cipher/EnigmaSetting.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace tollivar {

using AfterDraw = std::function<void(std::size_t item)>;
using SettingUse =
    std::function<void(std::size_t item, const EnigmaSetting& setting, std::string_view text)>;

// Gives each of count items its own fresh setting. Every draw is made on the calling thread
// in item order, afterDraw(i), when given, right after item i's setting for the draws that
// belong with it. use(i, setting, its text) runs for every item once its draws are made,
// shared among the cores, so it must draw nothing and touch only what belongs to item i.
// Returns when every item is used, throwing the first failure by item order; the drawn
// settings are wiped by then.
void withFreshSettings(std::size_t count, const AfterDraw& afterDraw, const SettingUse& use);

} // namespace tollivar
