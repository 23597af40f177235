/*
 * Judges whether vault files open under a given key by opening them, not by their check values. A
 * first look needs the key alone: it tells from the credentials' opened bytes whether the key
 * fits. Reading records also takes the key list's ciphers, so the key list has to open before the
 * credentials or the entries can be read in full. The answer is a bool, a plain return or a thrown
 * error that names the file at fault; nothing is written.
 */
#include "vault/VaultCheck.h"

#include "cipher/Alphabet.h"
#include "cipher/EnigmaSetting.h"
#include "cipher/Sealing.h"
#include "entries/Entry.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/RecordFiles.h"

#include <algorithm>

namespace tollivar {

namespace {

// The key list, whole: fifty settings, each one the cipher can use. Throws the reason.
KeyListCiphers wholeKeyList(const std::string& path, const Key& key) {
    UserKeyList settings = readUserKeyList(path, key);
    if (settings.size() != UserKeyCount) {
        throw VaultError("It holds " + std::to_string(settings.size()) + " settings, not " +
                         std::to_string(UserKeyCount) + ".");
    }
    // Built only for its constructor, which throws on a setting the cipher cannot use, so a bad
    // one is found here and not when a record needs it.
    for (const std::string& setting : settings) {
        const EnigmaSetting usable(setting);
    }
    return KeyListCiphers(std::move(settings));
}

// Under the right key a record file opens to cipher symbols and line breaks only; under
// another, to bytes that are almost surely not.
bool opensToCipherSymbols(const std::string& sealed, const Key& key) {
    // Empty opened text passes, as the loop finds nothing against it; callers must still check
    // that a record is there.
    std::string opened;
    try {
        opened = UnsealText(key, sealed);
    } catch (const CipherError&) {
        return false;
    }
    const crypto::WipeOnExit wipe(opened);
    for (const char c : opened) {
        if (c != '\n' && alphabetPosition(c) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// A file that cannot be read, or is empty, gives false: that is no sign of another key, and the
// caller's later checks can name the fault.
bool sealedUnderAnotherKey(const VaultFileSet& files, const Key& key) {
    std::string opened;
    try {
        opened = readWholeFile(files[0]);
    } catch (const Error&) {
        return false;
    }
    const crypto::WipeOnExit wipe(opened);
    SealStream(key).apply(opened.data(), opened.size());
    // A share is judged, not every byte, so a few damaged bytes do not look like another key. Of
    // 100 bytes, 75 symbols give 300 < 300, false; 74 give 296 < 300, true.
    const auto symbols =
        static_cast<std::size_t>(std::count_if(opened.begin(), opened.end(), [](char c) {
            return c == '\n' || alphabetPosition(c) >= 0;
        }));
    // Random bytes are cipher symbols about a third of the time.
    return !opened.empty() && symbols * 4 < opened.size() * 3;
}

void requireOpens(const VaultFileSet& files, const Key& key, std::string_view user,
                  std::string_view what) {
    const auto fault = [&](const std::string& path, const std::string& reason) {
        return VaultError(std::string(what) + " file " + nameOf(path) + " cannot be used. " +
                          reason);
    };
    // Each file is opened once before anything is deciphered, so one that is missing is named
    // first.
    for (const std::string& path : files) {
        try {
            const FileReader there(path);
        } catch (const Error& e) {
            throw fault(path, e.what());
        }
    }
    if (!opensToCipherSymbols(readWholeFile(files[0]), key)) {
        throw fault(files[0], "It does not open under your master password: it belongs to "
                              "another account, or it is damaged.");
    }
    std::optional<KeyListCiphers> keys;
    try {
        keys.emplace(wholeKeyList(files[1], key));
    } catch (const Error& e) {
        throw fault(files[1], e.what());
    }
    try {
        crypto::WipedTexts records{readRecordTexts(files[0], key, *keys)};
        crypto::WipedTexts fields;
        // No record, or more than one, leaves the fields empty, and the test of the user name
        // below then refuses the file.
        if (records.texts.size() == 1) {
            fields.texts = splitFields(records.texts.front());
        }
        // The user name, then the master password: the one the key is made from, so that the
        // password part is compared whole without being kept.
        const std::vector<std::string>& f = fields.texts;
        if (f.empty() || f[0] != user) {
            throw VaultError("It is not the account of \"" + std::string(user) + "\".");
        }
        // The count is tested first, so f[1] is read only when it exists.
        if (f.size() != 2 || !(DeriveKey(f[1]) == key)) {
            throw VaultError("Its credentials record is not the one you signed in with: it "
                             "is damaged, and putting it in place would lock you out.");
        }
    } catch (const Error& e) {
        throw fault(files[0], e.what());
    }
    try {
        // Reading is the whole test: a record that does not open throws, and the texts are wiped
        // unused.
        std::vector<std::string> records = readRecordTexts(files[2], key, *keys);
        crypto::wipe(records);
    } catch (const Error& e) {
        throw fault(files[2], e.what());
    }
}

// Returns quietly when the key does not fit or when both files open, leaving the caller's refusal
// to stand; throws when the password fits but a file is at fault.
void explainRefusedSignIn(const VaultPaths& paths, const Key& key) {
    if (!opensToCipherSymbols(readWholeFile(paths.credentials()), key)) {
        return; // another master password: the credentials are wrong
    }
    std::optional<KeyListCiphers> keys;
    try {
        keys.emplace(wholeKeyList(paths.keyList(), key));
    } catch (const Error&) {
        throw VaultError(
            "The key list " + std::string(files::KeyList) + " in " + paths.dataFolder() +
            " is missing or damaged, so the vault does not open, though your master password "
            "opens " +
            std::string(files::Credentials) +
            ". The key list changes only at sign-up and at a change of master password: if "
            "the backup in " +
            paths.backupFolder() + " was made since the last change of master password, copy " +
            std::string(files::Backup[1]) + " from it into that folder as " +
            std::string(files::KeyList) +
            ", then sign in again. A backup made before that change holds the earlier key "
            "list, which does not fit the vault: restore that backup whole instead, with its "
            "own master password.");
    }
    try {
        std::vector<std::string> records = readRecordTexts(paths.credentials(), key, *keys);
        // Noted before the wipe, so the answer does not depend on what wiping leaves in the
        // vector.
        const bool empty = records.empty();
        crypto::wipe(records);
        if (empty) {
            throw VaultError("It holds no credentials record.");
        }
    } catch (const Error& e) {
        throw VaultError("The credentials file " + paths.credentials() + " is damaged. " +
                         e.what() + " Restore the vault from a backup: copy the three " +
                         "backup files from " + paths.backupFolder() +
                         " into the data folder under the names of the vault files.");
    }
}

} // namespace tollivar
