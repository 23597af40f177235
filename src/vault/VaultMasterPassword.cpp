#include "cipher/Alphabet.h"
#include "cipher/CheckKey.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "vault/BrowserStore.h"
#include "vault/Change.h"
#include "vault/FileChecks.h"
#include "vault/FileSet.h"
#include "vault/Vault.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

#include <future>

namespace tollivar {

void Vault::writeAnew(std::string_view password, const Key& newKey,
                      std::span<const std::string> records) const {
    std::string keyListText = newUserKeyListText();
    const crypto::WipeOnExit wipeKeyList(keyListText);
    KeyListCiphers newKeys(parseUserKeyList(keyListText));
    std::string credentials = user_ + std::string(FieldSeparator) + std::string(password);
    std::string credentialsLine = makeRecordLine(credentials, newKeys);
    crypto::wipe(credentials);
    const crypto::WipeOnExit wipeCredentials(credentialsLine);
    const CheckKey newCheckKey(newKey);
    const std::uint64_t generation = SetChecks(paths_, CheckedSet::Vault, key()).nextGeneration();

    // A fresh key list, every entry sealed afresh under it a batch at a time as it goes into
    // its staged file, the credentials and the check file: one all-or-nothing set.
    const std::string credentialsFile = SealText(newKey, credentialsLine);
    const std::string keyListFile = SealText(newKey, keyListText);
    RunningValue entriesValue(newCheckKey, CheckedFile::Entries);
    const auto sealEntries = [&](const FileWrite::Sink& sink) {
        sealRecordsInBatches(records, newKey, newKeys, [&](std::string_view sealed) {
            entriesValue.add(sealed);
            sink(sealed);
        });
    };
    // Its values are known once the entries file is written, before it.
    const auto checkFile = [&](const FileWrite::Sink& sink) {
        CheckValues values;
        values.of(CheckedFile::Credentials) = {
            freshValue(newCheckKey, CheckedFile::Credentials, credentialsFile)};
        values.of(CheckedFile::KeyList) = {
            freshValue(newCheckKey, CheckedFile::KeyList, keyListFile)};
        values.of(CheckedFile::Entries) = {entriesValue.finish()};
        values.generation = generation;
        sink(checkFileText(values, newCheckKey));
    };
    writeFileSet(paths_, {{paths_.credentials(), credentialsFile, {}},
                          {paths_.keyList(), keyListFile, {}},
                          {paths_.entries(), {}, sealEntries},
                          {paths_.checkFile(), {}, checkFile}});
    recordWritten(newKey);
}

rules::Verdict Vault::changeMasterPassword(std::string_view current, std::string_view next,
                                           std::string_view again) {
    // Judged before anything is read, so that a refusal costs nothing and changes nothing.
    for (const rules::Verdict& verdict : {rules::signUpRule(user_, next, again),
                                          rules::storableRule("master password", next, true)}) {
        if (!verdict.ok()) {
            return verdict;
        }
    }
    if (next == current) {
        return {rules::Reason::MasterPasswordUnchanged, {}, {}};
    }
    const VaultLock lock(paths_, LockMode::Exclusive);
    if (!credentialsMatch(user_, current)) {
        return {rules::Reason::WrongMasterPassword, {}, {}};
    }
    // The new key is derived meanwhile: it draws nothing, and a slower derivation would
    // otherwise add its whole time to the change.
    std::future<Key> newKeyDerived =
        std::async(std::launch::async, [next] { return DeriveKey(next); });
    // A damaged file is refused, not carried over under the new key.
    Change change(*this);
    const crypto::WipedTexts none;
    const std::vector<std::string>& records = hasEntriesFile() ? change.records() : none.texts;

    const Key newKey = newKeyDerived.get();
    writeAnew(next, newKey, records);
    resealBrowserStore(paths_, masterKey_, newKey);
    masterKey_ = newKey;
    const std::string_view userWords[] = {user_};
    masterScore_ = strength::estimate(next, userWords).score;
    return {};
}

} // namespace tollivar
