// Entries shared with other Tollivar users through a sealed share file, and taken in from one.
#include "vault/Vault.h"

#include "cipher/Sealing.h"
#include "entries/ShareRules.h"
#include "formats/ShareFile.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/Change.h"
#include "vault/VaultLock.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tollivar {

namespace {

// The exchange folder is made when missing, its sub-folders only by sign-up.
void requireExchangeFolder(const VaultPaths& paths) {
    createFolder(paths.exchangeFolder());
}

void writeShareFile(const VaultPaths& paths, const std::vector<std::string>& entries,
                    const std::vector<std::string>& recipients, std::string_view commonPassword) {
    requireExchangeFolder(paths);
    requireOwnFolder(paths.exportFolder(), "Export");
    if (!isFolder(paths.exportFolder())) {
        throw VaultError("The Export folder \"" + paths.exportFolder() +
                         "\" is missing. No share file was written.");
    }
    const Key shareKey = DeriveKey(commonPassword);
    // Sealed and written piece by piece into a temporary file that replaces the old share
    // file only once all of it is there.
    AtomicFileWriter writer(paths.exportFile());
    SealStream stream(shareKey);
    share::emitShareText(entries, recipients, 1024 * 1024, [&](std::string& piece) {
        stream.apply(piece.data(), piece.size());
        writer.write(piece);
    });
    writer.commit();
}

} // namespace

ShareResult Vault::shareChosen(const std::vector<std::string>& recipients,
                               std::string_view commonPassword,
                               const std::vector<std::string>& titles,
                               UnknownTitles unknown) const {
    const VaultLock lock(paths_, LockMode::Shared);
    const crypto::WipedTexts opened{records()};
    const std::vector<std::string>& all = opened.texts;
    // Records by title, in file order: one pass over the vault, whatever the requests.
    std::unordered_map<std::string_view, std::vector<std::size_t>> byTitle;
    for (std::size_t i = 0; i < all.size(); ++i) {
        byTitle[titleOf(all[i])].push_back(i);
    }
    if (unknown == UnknownTitles::Refuse) {
        std::vector<std::string_view> present;
        present.reserve(all.size());
        for (const std::string& record : all) {
            present.push_back(titleOf(record));
        }
        if (const std::string refused = sharing::unmatchedTitles(titles, present);
            !refused.empty()) {
            throw VaultError(refused);
        }
    }
    crypto::WipedTexts selection;
    for (const std::string& title : titles) {
        if (const auto found = byTitle.find(title); found != byTitle.end()) {
            for (std::size_t i : found->second) {
                selection.texts.push_back(all[i]);
            }
        }
    }
    writeShareFile(paths_, selection.texts, recipients, commonPassword);
    return {selection.texts.size(), recipients.size()};
}

ShareResult Vault::shareAll(const std::vector<std::string>& recipients,
                            std::string_view commonPassword) const {
    const VaultLock lock(paths_, LockMode::Shared);
    const crypto::WipedTexts all{records()};
    writeShareFile(paths_, all.texts, recipients, commonPassword);
    return {all.texts.size(), recipients.size()};
}

namespace {

// A shared entry is four fields, as every entry the program stores: any other count means a
// damaged or foreign file, refused whole. An entry with U+001F where only notes may hold it
// is left out, its title said.
void leaveOutUnstorable(std::vector<std::string>& entries, std::vector<std::string>& leftOut) {
    crypto::WipedTexts kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const crypto::WipedTexts fields{splitFields(entries[i])};
        if (fields.texts.size() != 4) {
            throw VaultError("The share file is damaged: its entry " + std::to_string(i + 1) +
                             " has " + std::to_string(fields.texts.size()) +
                             " fields, not four. Nothing was imported; ask its sender for a "
                             "new one.");
        }
        const bool unstorable = std::any_of(
            fields.texts.begin(), fields.texts.begin() + 3, [](const std::string& field) {
                return field.find(StoredLineBreak) != std::string::npos;
            });
        if (unstorable) {
            leftOut.emplace_back(titleOf(entries[i]));
        } else {
            kept.texts.push_back(std::move(entries[i]));
        }
    }
    crypto::wipe(entries);
    std::swap(entries, kept.texts);
}

} // namespace

ImportResult Vault::importShare(std::string_view commonPassword, std::string_view user) {
    requireExchangeFolder(paths_);
    requireOwnFolder(paths_.importFolder(), "Import");
    std::string text = UnsealText(DeriveKey(commonPassword), readWholeFile(paths_.importFile()));
    const crypto::WipeOnExit wipeText(text);
    const share::ShareText share(text);
    const std::vector<std::string> recipients = share.recipients();
    ImportResult result;
    if (std::find(recipients.begin(), recipients.end(), user) == recipients.end()) {
        return result;
    }
    result.addressed = true;
    std::vector<std::string> entries = share.entries();
    try {
        leaveOutUnstorable(entries, result.unstorable);
    } catch (...) {
        crypto::wipe(entries);
        throw;
    }

    // Titles are compared with the vault's only: entries repeating a title within the share
    // file are all added.
    crypto::WipedTexts shared{std::move(entries)};
    Change change(*this);
    const std::vector<std::string>& titles = change.titles();
    const std::unordered_set<std::string_view> present(titles.begin(), titles.end());
    crypto::WipedTexts added;
    for (std::string& entry : shared.texts) {
        if (present.contains(titleOf(entry))) {
            result.skipped.emplace_back(titleOf(entry));
        } else {
            added.texts.push_back(std::move(entry));
        }
    }
    change.append(added.texts);
    result.added = added.texts.size();
    return result;
}

} // namespace tollivar
