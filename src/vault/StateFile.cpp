/*
 * Keeps single values in one-line files and absorbs trouble with them: a file that cannot be read
 * gives nothing, and a write that throws Error is dropped.
 */
#include "vault/StateFile.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"

#include <unistd.h>

namespace tollivar {

std::optional<std::string> readStateValue(const std::string& path, std::string_view key,
                                          std::size_t limit) {
    // The size is checked before reading, so a file over the limit is never loaded.
    const std::optional<std::uint64_t> size = fileSize(path);
    if (!size || *size > limit || !isRegularFile(path)) {
        return std::nullopt;
    }
    std::string text;
    try {
        text = readWholeFile(path);
    } catch (const Error&) {
        return std::nullopt;
    }
    const std::size_t start = key.size() + 1;
    // With key "user", start is 5 and the shortest text accepted is the 6 bytes "user=" and a line
    // end, which gives an empty value. A second line end anywhere refuses the file.
    if (text.size() < start + 1 || !text.starts_with(key) || text[key.size()] != '=' ||
        !text.ends_with('\n') || text.find('\n') != text.size() - 1) {
        return std::nullopt;
    }
    return text.substr(start, text.size() - start - 1);
}

void writeStateValue(const std::string& path, std::string_view key, std::string_view value) {
    try {
        const std::string folder = path.substr(0, path.rfind('/'));
        if (!isFolder(folder)) {
            createFolder(folder);
        }
        writeFileAtomically(path, std::string(key) + "=" + std::string(value) + "\n");
    } catch (const Error&) {
        // Only what the file remembers is lost.
    }
}

void removeStateFile(const std::string& path) {
    if (isRegularFile(path)) {
        ::unlink(path.c_str());
    }
}

} // namespace tollivar
