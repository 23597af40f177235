// An Enigma setting and a text for it, split at the first NUL byte (which no setting can
// hold). The prepared tables, the offset stepper and the expanded tables must each give
// exactly what the rule gives step by step, or fail where it fails.
#include "FuzzSupport.h"

#include "cipher/EnigmaSetting.h"
#include "modules/EnigmaModule.h"
#include "platform/Errors.h"
#include "support/EnigmaStepwise.h"

#include <optional>

using namespace tollivar;
using tollivar::testing::EnigmaMachineStepwise;

namespace {

std::optional<std::string> attempt(const auto& run) {
    try {
        return run();
    } catch (const CipherError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::asText(data, size);
    const std::size_t cut = input.find('\0');
    const std::string_view setting = input.substr(0, cut);
    const std::string_view text = cut == std::string_view::npos ? "" : input.substr(cut + 1);

    const auto reference = attempt([&] { return EnigmaMachineStepwise(text, setting); });
    const auto machine = attempt([&] { return EnigmaModule::EnigmaMachine(text, setting); });
    fuzz::require(machine == reference, "the transform follows the stepwise rule");
    const auto expanded = attempt([&] {
        EnigmaSetting prepared(setting);
        prepared.expand();
        return prepared.transform(text);
    });
    fuzz::require(expanded == reference, "expanded tables follow the stepwise rule");
    if (reference) {
        fuzz::require(reference->size() == text.size(), "one symbol out for each symbol in");
    }
    return 0;
}
