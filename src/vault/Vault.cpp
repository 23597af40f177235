#include "vault/Vault.h"

#include "cipher/Alphabet.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Text.h"
#include "vault/RecordFiles.h"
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

} // namespace

bool VerifyReport::damaged() const {
    for (const auto* set : {&vault, &backup}) {
        for (const FileReport& file : *set) {
            if (file.state == FileState::Damaged || file.state == FileState::Missing) {
                return true;
            }
        }
    }
    return false;
}

struct Vault::SignInChecks {
    SetChecks& checks;
    FileState keyList = FileState::Unchecked;
    FileState credentials = FileState::Unchecked;
};

Vault::Vault(VaultPaths paths, std::string user, const Key& key, bool verified)
    : paths_(std::move(paths)), user_(std::move(user)), masterKey_(key), verified_(verified) {}

SignInAttempt Vault::signIn(std::string_view user, std::string_view password, CheckNotice notice) {
    VaultPaths paths = VaultPaths::current();
    const Key key = DeriveKey(password);
    const VaultLock lock(paths, LockMode::Shared);
    if (!pathExists(paths.credentials())) {
        return {SignInResult::NoAccount, std::nullopt};
    }
    Vault vault(std::move(paths), std::string(user), key, true);
    vault.notice_ = std::move(notice);
    SetChecks checks(vault.paths(), CheckedSet::Vault, key);
    checks.takeBackCutShortAppend(key);
    SignInChecks seen{checks};
    if (!vault.credentialsMatch(user, password, &seen)) {
        // A check file of this key means that the password is right: a file is at fault.
        if (checks.own() == SetChecks::Own::Whole) {
            for (const CheckedFile file : {CheckedFile::KeyList, CheckedFile::Credentials}) {
                if (const FileCheck checked = checks.check(file); checked.fails()) {
                    throw VaultError(checks.sentence(file, checked.state));
                }
            }
        }
        explainRefusedSignIn(vault.paths(), key);
        return {SignInResult::Refused, std::nullopt};
    }
    if (checks.checkFileFails() || checks.checkFileMissing()) {
        vault.notify(checks.checkFileSentence());
    }
    vault.refuseOrNotify(checks, CheckedFile::Credentials, seen.credentials, Use::Reading);
    vault.refuseOrNotify(checks, CheckedFile::KeyList, seen.keyList, Use::Reading);
    const std::string_view userWords[] = {user};
    vault.masterScore_ = strength::estimate(password, userWords).score;
    return {SignInResult::SignedIn, std::move(vault)};
}

Vault Vault::forKey(const Key& key) {
    return Vault(VaultPaths::current(), std::string(), key, false);
}

SetChecks Vault::currentChecks() const {
    SetChecks checks(paths_, CheckedSet::Vault, key());
    checks.takeBackCutShortAppend(key());
    return checks;
}

SetChecks Vault::vaultChecks(Use use) const {
    SetChecks checks = currentChecks();
    if (checks.own() == SetChecks::Own::OtherKey && !verified_) {
        throwUnsealFailure(); // a key nobody signed in with: the password is wrong
    }
    if (checks.own() == SetChecks::Own::OtherKey &&
        sealedUnderAnotherKey(paths_.vaultFiles(), key())) {
        // The files too: a change of master password finished while this waited for the lock.
        throw VaultError("The master password of this vault was changed a moment ago, in "
                         "another window or command. Sign in again with the new master "
                         "password; nothing was read or changed.");
    }
    if (checks.checkFileFails() || (verified_ && checks.checkFileMissing())) {
        if (use == Use::Changing) {
            throw VaultError(checks.checkFileSentence() + " Nothing was changed.");
        }
        notify(checks.checkFileSentence());
    }
    return checks;
}

void Vault::notify(const std::string& sentence) const {
    if (notice_ && notified_->insert(sentence).second) {
        notice_(sentence);
    }
}

void Vault::refuseOrNotify(const SetChecks& checks, CheckedFile file, FileState state,
                           Use use) const {
    if (state != FileState::Damaged && state != FileState::Missing) {
        return;
    }
    if (use == Use::Changing) {
        throw VaultError(checks.sentence(file, state) + " Nothing was changed.");
    }
    notify(checks.sentence(file, state));
}

KeyListCiphers Vault::keyList(SetChecks& checks, Use use, std::optional<CheckValue>* value) const {
    std::string sealed = readWholeFile(paths_.keyList()); // or says what is wrong
    const FileCheck checked = checks.check(CheckedFile::KeyList, sealed);
    refuseOrNotify(checks, CheckedFile::KeyList, checked.state, use);
    if (value != nullptr) {
        *value = checked.value;
    }
    return opening(checks, CheckedFile::KeyList,
                   [&] { return KeyListCiphers(openUserKeyList(std::move(sealed), key())); });
}

void Vault::blameFailure(SetChecks& checks, CheckedFile file) const {
    // What the read found. Under a key that opened the credentials, a file that does not open
    // is damaged, not opened with a wrong password.
    std::string found;
    try {
        throw;
    } catch (const CipherError&) {
        if (!verified_) {
            throw;
        }
        found = "The file " + checks.path(file) +
                " is damaged: it does not open under the master password that opens your "
                "account.";
    } catch (const Error& e) {
        found = e.what();
    }
    for (const CheckedFile suspect : {CheckedFile::KeyList, file}) {
        FileCheck checked;
        try {
            checked = checks.check(suspect);
        } catch (const Error&) {
            continue; // what the read found is said below
        }
        if (checked.fails()) {
            const std::string told = checks.sentence(suspect, checked.state);
            throw VaultError(suspect == file ? found + " " + told : told);
        }
    }
    try {
        throw;
    } catch (const CipherError&) {
        throw VaultError(found + " Restore the vault from a backup.");
    }
}

std::vector<std::string> Vault::openEntries(SetChecks& checks, KeyListCiphers& keys,
                                            RecordPart part, Use use, StoredEntries* stored) const {
    // The file is checked against its newest value as it is read; only one that does not
    // match it (or one of an earlier build's values with parts) is read again, for the others.
    // One without a value gets a fresh one from the same reading, where a change keeps it.
    const std::optional<CheckValue> newest = checks.newest(CheckedFile::Entries);
    std::optional<RunningValue> expected;
    if (newest) {
        expected.emplace(checks.key(), CheckedFile::Entries, *newest);
    } else if (stored != nullptr) {
        expected.emplace(checks.key(), CheckedFile::Entries);
    }
    crypto::WipedTexts opened{opening(checks, CheckedFile::Entries, [&] {
        const bool appending = stored != nullptr && stored->appending;
        if (stored != nullptr) {
            stored->size = 0;
            if (appending) {
                stored->continued.emplace(checks.key(), CheckedFile::Entries);
            }
        }
        // Only the titles are opened for an append: what it adds to must be whole.
        return readRecordFile(paths_.entries(), key(), keys, part,
                              appending && part == RecordPart::Title, [&](std::string_view sealed) {
                                  if (expected) {
                                      expected->add(sealed);
                                  }
                                  if (stored != nullptr) {
                                      stored->size += sealed.size();
                                      if (appending) {
                                          stored->continued->add(sealed);
                                      }
                                  }
                              });
    })};
    const std::optional<CheckValue> made =
        expected ? std::optional<CheckValue>(expected->finish()) : std::nullopt;
    const FileCheck checked = !newest               ? FileCheck{FileState::Unchecked, made}
                              : expected->matched() ? FileCheck{FileState::Ok, newest}
                                                    : checks.check(CheckedFile::Entries);
    refuseOrNotify(checks, CheckedFile::Entries, checked.state, use);
    if (stored != nullptr) {
        stored->value = checked.value;
    }
    std::vector<std::string> records = std::move(opened.texts);
    return records;
}

std::vector<std::string> Vault::readEntries(RecordPart part) const {
    const VaultLock lock(paths_, LockMode::Shared);
    SetChecks checks = vaultChecks(Use::Reading);
    KeyListCiphers keys = keyList(checks, Use::Reading);
    return openEntries(checks, keys, part, Use::Reading);
}

bool Vault::credentialsMatch(std::string_view user, std::string_view password) const {
    return credentialsMatch(user, password, nullptr);
}

bool Vault::credentialsMatch(std::string_view user, std::string_view password,
                             SignInChecks* seen) const {
    crypto::WipedTexts records;
    try {
        const VaultLock lock(paths_, LockMode::Shared);
        std::string keyList = readWholeFile(paths_.keyList());
        const std::string credentials = readWholeFile(paths_.credentials());
        if (seen != nullptr) {
            seen->keyList = seen->checks.check(CheckedFile::KeyList, keyList).state;
            seen->credentials = seen->checks.check(CheckedFile::Credentials, credentials).state;
        }
        KeyListCiphers keys(openUserKeyList(std::move(keyList), key()));
        records.texts =
            openRecords(credentials, key(), keys, RecordPart::Whole, nameOf(paths_.credentials()));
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

void Vault::checkEntriesFile() const {
    const VaultLock lock(paths_, LockMode::Shared);
    SetChecks checks = vaultChecks(Use::Reading);
    if (!checks.checks(CheckedFile::Entries) || !isRegularFile(paths_.entries())) {
        return;
    }
    const FileCheck checked = checks.check(CheckedFile::Entries);
    refuseOrNotify(checks, CheckedFile::Entries, checked.state, Use::Reading);
}

std::vector<std::string> Vault::records() const {
    return readEntries(RecordPart::Whole);
}

std::vector<std::string> Vault::titles() const {
    return readEntries(RecordPart::Title);
}

bool Vault::hasEntriesFile() const {
    return isRegularFile(paths_.entries());
}

FieldList Vault::find(std::string_view title) const {
    crypto::WipedTexts all{records()};
    const auto found = std::find_if(all.texts.begin(), all.texts.end(), TitledIgnoringCase(title));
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

} // namespace tollivar
