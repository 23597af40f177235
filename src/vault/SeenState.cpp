#include "vault/SeenState.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"

#include <cstdlib>

namespace tollivar {

namespace {

bool sameValue(const CheckValue& a, const CheckValue& b) {
    return a.nonce == b.nonce && a.tag == b.tag && a.length == b.length;
}

} // namespace

std::string stateFilePath(const VaultPaths& paths, std::string_view extension) {
    // XDG_STATE_HOME is the real user's: a vault under another home folder (a test's, a
    // tool's) keeps its state under that one.
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const bool realHome = home != nullptr && paths.home() == home;
    const std::string base = realHome && state != nullptr && state[0] == '/'
                                 ? std::string(state)
                                 : paths.home() + "/.local/state";
    // Named after the vault's folder, which the file is of; the name tells nothing of it.
    const std::string folder = paths.dataFolder();
    std::array<unsigned char, 16> name{};
    crypto::hkdfSha256({reinterpret_cast<const unsigned char*>(folder.data()), folder.size()},
                       "Tollivar seen vault", name);
    return base + "/tollivar/" + crypto::toHex(name) + std::string(extension);
}

std::string seenPath(const VaultPaths& paths) {
    return stateFilePath(paths, ".seen");
}

std::optional<Seen> readSeen(const VaultPaths& paths, const CheckKey& key) {
    const std::string path = seenPath(paths);
    const std::optional<std::uint64_t> size = fileSize(path);
    if (!size || *size > CheckFileLimit || !isRegularFile(path)) {
        return std::nullopt;
    }
    ReadCheckFile read;
    try {
        read = parseCheckFile(readWholeFile(path), key);
    } catch (const Error&) {
        return std::nullopt;
    }
    const std::vector<CheckValue>& entries = read.values.of(CheckedFile::Entries);
    if (read.state != CheckFileState::Whole || entries.empty()) {
        return std::nullopt;
    }
    Seen seen{read.values.generation, std::nullopt, entries.back()};
    if (entries.size() > 1) {
        seen.replaced = entries.front();
    }
    return seen;
}

void recordSeen(const VaultPaths& paths, const CheckKey& key, std::uint64_t generation,
                const CheckValue& entries) {
    const std::optional<Seen> seen = readSeen(paths, key);
    if (seen && (generation < seen->generation ||
                 (generation == seen->generation && sameValue(*seen->newest, entries)))) {
        return;
    }
    CheckValues values;
    values.generation = generation;
    if (seen && !sameValue(*seen->newest, entries)) {
        values.of(CheckedFile::Entries).push_back(*seen->newest);
    } else if (seen && seen->replaced) {
        values.of(CheckedFile::Entries).push_back(*seen->replaced);
    }
    values.of(CheckedFile::Entries).push_back(entries);
    for (CheckValue& value : values.of(CheckedFile::Entries)) {
        value.pieces.clear(); // the file's value alone tells an earlier copy
    }
    const std::string path = seenPath(paths);
    try {
        const std::string folder = path.substr(0, path.rfind('/'));
        if (!isFolder(folder)) {
            createFolder(folder);
        }
        writeFileAtomically(path, checkFileText(values, key));
    } catch (const Error&) {
        // A computer that cannot keep the state only loses the warning it gives.
    }
}

} // namespace tollivar
