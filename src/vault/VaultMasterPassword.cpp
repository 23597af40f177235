#include "cipher/Alphabet.h"
#include "cipher/CheckKey.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "vault/Change.h"
#include "vault/FileChecks.h"
#include "vault/FileSet.h"
#include "vault/Vault.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

#include <future>

namespace tollivar {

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

    std::string keyListText = newUserKeyListText();
    const crypto::WipeOnExit wipeKeyList(keyListText);
    KeyListCiphers newKeys(parseUserKeyList(keyListText));
    std::string credentials = user_ + std::string(FieldSeparator) + std::string(next);
    std::string credentialsLine = makeRecordLine(credentials, newKeys);
    crypto::wipe(credentials);
    const crypto::WipeOnExit wipeCredentials(credentialsLine);
    const Key newKey = newKeyDerived.get();
    const CheckKey newCheckKey(newKey);

    // A fresh key list, every entry sealed afresh under it, the credentials and the check file:
    // one all-or-nothing set.
    std::array<std::string, 3> files = {SealText(newKey, credentialsLine),
                                        SealText(newKey, keyListText), std::string()};
    std::size_t size = 0;
    for (const std::string& record : records) {
        size += record.size() + RecordLineOverhead + 1;
    }
    files[2].reserve(size);
    sealRecordsInBatches(records, newKey, newKeys,
                         [&](std::string_view sealed) { files[2] += sealed; });
    writeFileSet(paths_, {{paths_.credentials(), files[0]},
                          {paths_.keyList(), files[1]},
                          {paths_.entries(), files[2]},
                          {paths_.checkFile(), checkFileFor(files, newCheckKey)}});
    masterKey_ = newKey;
    const std::string_view userWords[] = {user_};
    masterScore_ = strength::estimate(next, userWords).score;
    return {};
}

} // namespace tollivar
