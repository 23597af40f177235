#include "cipher/Alphabet.h"
#include "cipher/CheckKey.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "platform/Parallel.h"
#include "vault/FileChecks.h"
#include "vault/FileSet.h"
#include "vault/Vault.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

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
    const VaultLock lock = lockForChange();
    // The new key is derived in the background meanwhile: it draws nothing.
    Key newKey;
    Background deriving([&newKey, next] { newKey = DeriveKey(next); });
    if (!credentialsMatch(user_, current)) {
        return {rules::Reason::WrongMasterPassword, {}, {}};
    }
    // A damaged file is refused, not carried over under the new key.
    SetChecks checks = vaultChecks(Use::Changing);
    settle(checks, CheckedFile::Credentials, checks.judge(CheckedFile::Credentials).state,
           Use::Changing);
    KeyListCiphers oldKeys = keyList(checks, Use::Changing);

    std::string keyListText = newUserKeyListText();
    const crypto::WipeOnExit wipeKeyList(keyListText);
    KeyListCiphers newKeys(parseUserKeyList(keyListText));
    std::string credentials = user_ + std::string(FieldSeparator) + std::string(next);
    std::string credentialsLine = makeRecordLine(credentials, newKeys);
    crypto::wipe(credentials);
    const crypto::WipeOnExit wipeCredentials(credentialsLine);
    deriving.wait();
    const CheckKey newCheckKey(newKey);

    // The entries are read and sealed afresh in one pass, a batch at a time as a rewrite
    // goes, into the new file at its staged name, its check value made as its bytes go by;
    // the other files follow whole. A damaged entries file is found by the end of the
    // reading, and the staged file then goes.
    FileTally entriesValue(newCheckKey, CheckedFile::Entries, std::nullopt, true);
    const BytesSeen toValue = [&entriesValue](std::string_view sealed) {
        entriesValue.update(sealed);
    };
    {
        StagedFileWriter staged(paths_.entries());
        if (isRegularFile(paths_.entries())) {
            FileTally tally(checks.key(), CheckedFile::Entries, checks.newest(CheckedFile::Entries),
                            false);
            RecordFileChecks seen;
            seen.stored = [&tally](std::string_view bytes) { tally.update(bytes); };
            opening(checks, CheckedFile::Entries, [&] {
                resealRecords(
                    paths_.entries(), key(), oldKeys, &seen, newKey, newKeys,
                    [&staged](std::string_view sealed) { staged.write(sealed); }, &toValue);
            });
            settle(checks, CheckedFile::Entries, checks.judge(CheckedFile::Entries, tally).state,
                   Use::Changing);
        }
        staged.finish();
    }
    entriesValue.finish();

    const std::string credentialsFile = SealText(newKey, credentialsLine);
    const std::string keyListFile = SealText(newKey, keyListText);
    CheckValues values;
    values.of(CheckedFile::Credentials) = {
        freshValue(newCheckKey, CheckedFile::Credentials, credentialsFile)};
    values.of(CheckedFile::KeyList) = {freshValue(newCheckKey, CheckedFile::KeyList, keyListFile)};
    values.of(CheckedFile::Entries) = {*entriesValue.fresh()};
    const std::array<std::string, 3> files = paths_.vaultFiles();
    writeFileSet(paths_, {{files[0], credentialsFile},
                          {files[1], keyListFile},
                          {files[2], {}, true},
                          {paths_.checkFile(), checkFileText(values, newCheckKey)}});
    masterKey_ = newKey;
    const std::string_view userWords[] = {user_};
    masterScore_ = strength::estimate(next, userWords).score;
    return {};
}

} // namespace tollivar
