#include "cipher/Alphabet.h"
#include "cipher/CheckKey.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "vault/Backup.h"
#include "vault/FileChecks.h"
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
    std::string entriesText;
    const crypto::WipeOnExit wipeEntries(entriesText);
    // Enciphered in batches of about half a megabyte, as a rewrite goes: enough for every core
    // to take a share, few enough bytes to stay in the caches. The draws come in the same
    // order either way.
    constexpr std::size_t BatchBytes = 512 * 1024;
    std::size_t total = 0;
    for (const std::string& text : entries.texts) {
        total += text.size() + RecordLineOverhead + 1;
    }
    entriesText.reserve(total);
    const std::span<const std::string> texts(entries.texts);
    for (std::size_t at = 0; at < texts.size();) {
        std::size_t end = at;
        for (std::size_t bytes = 0; end < texts.size() && bytes < BatchBytes; ++end) {
            bytes += texts[end].size() + RecordLineOverhead + 1;
        }
        appendRecordLines(entriesText, texts.subspan(at, end - at), at > 0, newKeys);
        at = end;
    }
    entries.clear();

    SetBytes vault;
    vault.files = {SealText(newKey, credentialsLine), SealText(newKey, keyListText),
                   SealText(newKey, entriesText)};
    vault.check = checkFileFor(vault.files, CheckKey(newKey));
    writeVaultSet(paths_, std::move(vault));
    masterKey_ = newKey;
    const std::string_view userWords[] = {user_};
    masterScore_ = strength::estimate(next, userWords).score;
    return {};
}

} // namespace tollivar
