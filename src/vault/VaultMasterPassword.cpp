#include "cipher/Alphabet.h"
#include "cipher/CheckKey.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "formats/RecordLine.h"
#include "formats/SealedPieceWriter.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "platform/Parallel.h"
#include "vault/FileChecks.h"
#include "vault/FileSet.h"
#include "vault/Vault.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

#include <span>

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
    if (!credentialsMatch(user_, current)) {
        return {rules::Reason::WrongMasterPassword, {}, {}};
    }
    // A damaged file is refused, not carried over under the new key.
    SetChecks checks = vaultChecks(Use::Changing);
    settle(checks, CheckedFile::Credentials, checks.judge(CheckedFile::Credentials).state,
           Use::Changing);
    KeyListCiphers oldKeys = keyList(checks, Use::Changing);
    crypto::WipedTexts entries;
    if (isRegularFile(paths_.entries())) {
        FileTally tally(checks.key(), CheckedFile::Entries, checks.newest(CheckedFile::Entries),
                        false);
        RecordFileChecks seen;
        seen.stored = [&tally](std::string_view bytes) { tally.update(bytes); };
        entries.texts = opening(checks, CheckedFile::Entries, [&] {
            return readRecordTexts(paths_.entries(), key(), oldKeys, &seen);
        });
        settle(checks, CheckedFile::Entries, checks.judge(CheckedFile::Entries, tally).state,
               Use::Changing);
    }

    const Key newKey = DeriveKey(next);
    std::string keyListText = newUserKeyListText();
    const crypto::WipeOnExit wipeKeyList(keyListText);
    KeyListCiphers newKeys(parseUserKeyList(keyListText));
    std::string credentials = user_ + std::string(FieldSeparator) + std::string(next);
    std::string credentialsLine = makeRecordLine(credentials, newKeys);
    crypto::wipe(credentials);
    const crypto::WipeOnExit wipeCredentials(credentialsLine);
    const CheckKey newCheckKey(newKey);

    // The entries file, by far the largest, is sealed and written while it is enciphered, a
    // batch at a time as a rewrite goes, and its check value made as its bytes go by; the
    // other files follow whole. The draws come in the same order as for one text at once.
    FileTally entriesValue(newCheckKey, CheckedFile::Entries, std::nullopt, true);
    const BytesSeen tally = [&entriesValue](std::string_view sealed) {
        entriesValue.update(sealed);
    };
    {
        StagedFileWriter staged(paths_.entries());
        SealStream sealing(newKey);
        std::string piece;
        const crypto::WipeOnExit wipePiece(piece);
        SealedPieceWriter pieces([&staged](std::string_view sealed) { staged.write(sealed); },
                                 sealing, &tally);
        bool breakFirst = false;
        inBatches(entries.texts, 512 * 1024, RecordLineOverhead + 1,
                  [&](std::span<const std::string> batch) {
                      appendRecordLines(piece, batch, breakFirst, newKeys);
                      breakFirst = true;
                      pieces.write(piece);
                  });
        pieces.finish();
        staged.finish();
    }
    entries.clear();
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
