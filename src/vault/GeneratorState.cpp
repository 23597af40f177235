/*
 * Keeps the generator's length from one run to the next in a small state file. Reading and writing
 * share one range check, so a length that reading would refuse is not written either.
 */
#include "vault/GeneratorState.h"

#include "entries/Rules.h"
#include "vault/SeenState.h"
#include "vault/StateFile.h"

#include <optional>

namespace tollivar {

namespace {

constexpr std::string_view LengthKey = "length";
constexpr std::size_t Limit = 64; // more is not a file of the program's

bool inRange(int length) {
    return length >= rules::SizeMinimum && length <= rules::SizeMaximum;
}

std::optional<int> readLength(const std::string& path) {
    const std::optional<std::string> digits = readStateValue(path, LengthKey, Limit);
    // With two digits at most, the sum below cannot overflow: "20" gives 2, then 2 * 10 + 0 = 20.
    // "020" is refused here, "-5" at its sign.
    if (!digits || digits->empty() || digits->size() > 2) {
        return std::nullopt;
    }
    int length = 0;
    for (const char c : *digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        length = length * 10 + (c - '0');
    }
    return inRange(length) ? std::optional<int>(length) : std::nullopt;
}

} // namespace

std::string generatorStatePath(const VaultPaths& paths) {
    return stateFilePath(paths, ".generator");
}

GeneratorOptions rememberedGenerator(const VaultPaths& paths) {
    GeneratorOptions options;
    if (const std::optional<int> length = readLength(generatorStatePath(paths))) {
        options.length = *length;
    }
    return options;
}

void rememberGeneratorLength(const VaultPaths& paths, int length) {
    const std::string path = generatorStatePath(paths);
    // A missing or malformed file reads as nullopt, which equals no length, so it is written
    // afresh.
    if (!inRange(length) || readLength(path) == length) {
        return;
    }
    writeStateValue(path, LengthKey, std::to_string(length));
}

} // namespace tollivar
