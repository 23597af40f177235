#include "vault/Vault.h"

#include "cipher/Alphabet.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Text.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

#include <algorithm>

namespace tollivar {

namespace {

bool containsIgnoringCase(std::string_view field, const std::string& lowerTerm) {
    std::string lower = text::lowerCase(field);
    const bool found = lower.find(lowerTerm) != std::string::npos;
    crypto::wipe(lower);
    return found;
}

auto equalTo(const FieldList& entry) {
    return [&entry](const std::string& record) { return recordEquals(record, entry); };
}

auto titledIgnoringCase(std::string_view title) {
    return [wanted = text::lowerCase(title)](const std::string& record) {
        return text::lowerCase(titleOf(record)) == wanted;
    };
}

} // namespace

Vault::Vault(VaultPaths paths, std::string user, const Key& key, bool verified)
    : paths_(std::move(paths)), user_(std::move(user)), masterKey_(key), verified_(verified) {}

SignInAttempt Vault::signIn(std::string_view user, std::string_view password) {
    VaultPaths paths = VaultPaths::current();
    const Key key = DeriveKey(password);
    const VaultLock lock(paths, LockMode::Shared);
    if (!pathExists(paths.credentials())) {
        return {SignInResult::NoAccount, std::nullopt};
    }
    Vault vault(std::move(paths), std::string(user), key, true);
    if (!vault.credentialsMatch(user, password)) {
        explainRefusedSignIn(vault.paths(), key);
        return {SignInResult::Refused, std::nullopt};
    }
    return {SignInResult::SignedIn, std::move(vault)};
}

Vault Vault::forKey(const Key& key) {
    return Vault(VaultPaths::current(), std::string(), key, false);
}

KeyListCiphers Vault::keyList() const {
    return opening(paths_.keyList(), [&] { return openKeyList(paths_.keyList(), key()); });
}

bool Vault::credentialsMatch(std::string_view user, std::string_view password) const {
    crypto::WipedTexts records;
    try {
        const VaultLock lock(paths_, LockMode::Shared);
        KeyListCiphers keys = openKeyList(paths_.keyList(), key());
        records.texts = readRecordTexts(paths_.credentials(), key(), keys);
    } catch (const VaultBusy&) {
        throw;
    } catch (const std::exception&) {
        // Above all a wrong key, under which the files do not open.
        return false;
    }
    if (records.texts.empty()) {
        return false;
    }
    const std::vector<std::string_view> pieces = text::split(records.texts.front(), FieldSeparator);
    return pieces.size() >= 2 && pieces[0] == user && pieces[1] == password;
}

std::vector<std::string> Vault::records() const {
    const VaultLock lock(paths_, LockMode::Shared);
    KeyListCiphers keys = keyList();
    return opening(paths_.entries(),
                   [&] { return readRecordTexts(paths_.entries(), key(), keys); });
}

std::vector<std::string> Vault::titles() const {
    const VaultLock lock(paths_, LockMode::Shared);
    KeyListCiphers keys = keyList();
    return opening(paths_.entries(),
                   [&] { return readRecordTitles(paths_.entries(), key(), keys); });
}

bool Vault::hasEntriesFile() const {
    return isRegularFile(paths_.entries());
}

bool Vault::holdsNoEntries() const {
    return holdsNoRecords(paths_.entries());
}

FieldList Vault::find(std::string_view title) const {
    crypto::WipedTexts all{records()};
    const auto found = std::find_if(all.texts.begin(), all.texts.end(), titledIgnoringCase(title));
    return found == all.texts.end() ? FieldList() : splitFields(*found);
}

std::vector<std::string> Vault::search(std::string_view term) const {
    const std::string lowerTerm = text::lowerCase(term);
    crypto::WipedTexts all{records()};
    std::vector<std::string> found;
    for (const std::string& record : all.texts) {
        crypto::WipedTexts fields{splitFields(record)};
        const std::vector<std::string>& f = fields.texts;
        // The password (the third field) is never searched.
        if (containsIgnoringCase(f[0], lowerTerm) ||
            (f.size() > 1 && containsIgnoringCase(f[1], lowerTerm)) ||
            (f.size() > 3 && containsIgnoringCase(f[3], lowerTerm))) {
            found.push_back(f[0]);
        }
    }
    return found;
}

rules::Verdict Vault::titleRule(std::string_view title) const {
    if (!isRegularFile(paths_.entries())) {
        throw VaultError("The file \"" + paths_.entries() + "\" is missing.");
    }
    if (rules::Verdict length = rules::titleLengthRule(title); !length.ok()) {
        return length;
    }
    const std::string wanted = text::lowerCase(title);
    for (const std::string& stored : titles()) {
        if (text::lowerCase(stored) == wanted) {
            return {rules::Reason::TitleTaken, std::string(title), {}};
        }
    }
    return {};
}

AddResult Vault::add(const FieldList& entry) {
    if (entry.size() != 4) {
        throw Error("An entry has four fields.");
    }
    for (const rules::Verdict& verdict :
         {rules::titleLengthRule(entry[0]), rules::passwordPresentRule(entry[2]),
          rules::storableEntryRule(entry)}) {
        if (!verdict.ok()) {
            return {verdict, false};
        }
    }
    const VaultLock lock(paths_, LockMode::Exclusive);
    KeyListCiphers keys = keyList();
    AddResult result;
    result.first = holdsNoRecords(paths_.entries());
    const std::string wanted = text::lowerCase(entry[0]);
    bool taken = false;
    std::string record = joinFields(entry);
    const crypto::WipeOnExit wipeRecord(record);
    opening(paths_.entries(), [&] {
        appendRecords(
            paths_.entries(), key(), keys,
            [&](std::string_view title) { taken = taken || text::lowerCase(title) == wanted; },
            [&] { return taken ? std::vector<std::string>() : std::vector<std::string>{record}; });
    });
    if (taken) {
        result.verdict = {rules::Reason::TitleTaken, entry[0], {}};
    }
    return result;
}

void Vault::changeEntries(const RecordChange& change, const std::function<bool()>& keep) {
    const VaultLock lock(paths_, LockMode::Exclusive);
    KeyListCiphers keys = keyList();
    opening(paths_.entries(), [&] { changeRecords(paths_.entries(), key(), keys, change, keep); });
}

template <class Match, class Edited>
EditOutcome Vault::editFound(Match match, Edited edited) {
    bool found = false;
    bool clash = false;
    rules::Verdict refusal;
    std::string newTitle;
    const crypto::WipeOnExit wipeTitle(newTitle);
    crypto::WipedTexts titlesBefore; // of the entries before the found one
    changeEntries(
        [&](std::string& record) {
            if (found) {
                clash = clash || titleOf(record) == newTitle;
                return true;
            }
            if (!match(record)) {
                titlesBefore.texts.emplace_back(titleOf(record));
                return true;
            }
            found = true;
            const crypto::WipedTexts storedTexts{splitFields(record)};
            const FieldList& stored = storedTexts.texts;
            const crypto::WipedTexts after{edited(stored)};
            newTitle = after.texts.empty() ? std::string() : after.texts.front();
            const std::vector<std::string>& titles = titlesBefore.texts;
            clash = std::find(titles.begin(), titles.end(), newTitle) != titles.end();
            titlesBefore.clear(); // the entries after it are checked as they come
            // What the program stored itself may stay as it is.
            refusal = rules::storableEntryRule(after.texts, &stored);
            if (!clash && refusal.ok()) {
                crypto::wipe(record);
                record = joinFields(after.texts);
            }
            return true;
        },
        [&] { return found && !clash && refusal.ok(); });
    if (!found) {
        return EditOutcome::NotFound;
    }
    if (clash) {
        return EditOutcome::Clash;
    }
    if (!refusal.ok()) {
        throw VaultError(rules::message(refusal) + " Nothing was changed.");
    }
    return EditOutcome::Edited;
}

EditOutcome Vault::edit(const FieldList& before, const FieldList& after) {
    return editFound(equalTo(before), [&](const FieldList&) { return after; });
}

EditOutcome Vault::editTitled(std::string_view title, const Editor& edited, FieldList& before) {
    return editFound(titledIgnoringCase(title), [&](const FieldList& stored) {
        before = stored;
        return edited(stored);
    });
}

template <class Match>
FieldList Vault::removeFound(Match match) {
    FieldList removed;
    bool found = false;
    changeEntries(
        [&](std::string& record) {
            if (found || !match(record)) {
                return true;
            }
            found = true;
            removed = splitFields(record);
            return false;
        },
        [&] { return found; });
    return removed;
}

bool Vault::remove(const FieldList& entry) {
    const crypto::WipedTexts removed{removeFound(equalTo(entry))};
    return !removed.texts.empty();
}

FieldList Vault::removeTitled(std::string_view title) {
    return removeFound(titledIgnoringCase(title));
}

} // namespace tollivar
