// The opened text of the user key list, Data2.dat, as the record reader uses it: each line
// a setting that deciphers the settings of the records filed under its key letter.
#include "FuzzSupport.h"

#include "cipher/Alphabet.h"
#include "cipher/EnigmaSetting.h"
#include "formats/RecordFile.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"
#include "platform/Errors.h"
#include "support/EnigmaStepwise.h"

#include <optional>

using namespace tollivar;
using tollivar::testing::EnigmaMachineStepwise;

namespace {

// One record line under every key number, made under the fixed key list.
const std::vector<std::string>& sampleLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> made;
        for (int n = 0; n < UserKeyCount; ++n) {
            const std::string text =
                "title " + std::to_string(n) + std::string(FieldSeparator) + "user";
            made.push_back(fuzz::recordLine(text, n));
        }
        return made;
    }();
    return lines;
}

std::optional<std::string> attempt(const auto& run) {
    try {
        return run();
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sampleLines();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const UserKeyList list = parseUserKeyList(fuzz::asText(data, size));
    const UserKeyList fixed = parseUserKeyList(fuzz::keyListText());
    KeyListCiphers keys(list);

    int checked = 0;
    for (int n = 0; n < UserKeyCount; ++n) {
        const std::string& line = sampleLines()[static_cast<std::size_t>(n)];
        const auto opened = attempt([&] { return openRecordLine(line, keys); });
        const auto n_ = static_cast<std::size_t>(n);
        // Settings the input left as they were need no second opinion; a few changed ones
        // a run are checked against the rule followed step by step.
        if (n_ >= list.size() || (n_ < fixed.size() && list[n_] == fixed[n_]) || checked >= 4) {
            continue;
        }
        ++checked;
        const std::string_view enciphered(line.data(), line.size() - SettingLength - 1);
        const std::string_view setting(line.data() + enciphered.size(), SettingLength);
        const auto reference = attempt([&] {
            return EnigmaMachineStepwise(enciphered, EnigmaMachineStepwise(setting, list[n_]));
        });
        fuzz::require(opened == reference, "a record opens as the stepwise rule opens it");

        const auto folded = attempt([&] {
            EnigmaSetting expanded(list[n_]);
            expanded.expand();
            return EnigmaSetting(expanded.transform(setting)).transform(enciphered);
        });
        fuzz::require(folded == reference, "an expanded key opens a record the same way");
    }
    return 0;
}
