#include "vault/GeneratorState.h"

#include "entries/Rules.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/SeenState.h"

#include <optional>

namespace tollivar {

namespace {

constexpr std::string_view LengthKey = "length=";
constexpr std::uint64_t Limit = 64; // more is not a file of the program's

bool inRange(int length) {
    return length >= rules::SizeMinimum && length <= rules::SizeMaximum;
}

std::optional<int> readLength(const std::string& path) {
    const std::optional<std::uint64_t> size = fileSize(path);
    if (!size || *size > Limit || !isRegularFile(path)) {
        return std::nullopt;
    }
    std::string text;
    try {
        text = readWholeFile(path);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!text.starts_with(LengthKey) || !text.ends_with('\n')) {
        return std::nullopt;
    }
    const std::string_view digits(text.data() + LengthKey.size(),
                                  text.size() - LengthKey.size() - 1);
    if (digits.empty() || digits.size() > 2) {
        return std::nullopt;
    }
    int length = 0;
    for (const char c : digits) {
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
    if (!inRange(length) || readLength(path) == length) {
        return;
    }
    try {
        const std::string folder = path.substr(0, path.rfind('/'));
        if (!isFolder(folder)) {
            createFolder(folder);
        }
        writeFileAtomically(path, std::string(LengthKey) + std::to_string(length) + "\n");
    } catch (const Error&) {
        // Only the length is lost: the next password has the default one.
    }
}

} // namespace tollivar
