/*
 * Unseals the key list, splits it into one setting per line and hands the lines to KeyListCiphers,
 * which builds each cipher setting when its number is first asked for. A new list goes the other
 * way: generated, joined, sealed, then written under the exclusive lock. The reading functions
 * take no lock themselves.
 */
#include "vault/UserKeyList.h"

#include "cipher/Crypto.h"
#include "cipher/EnigmaModule.h"
#include "cipher/Errors.h"
#include "cipher/Sealing.h"
#include "cipher/Text.h"
#include "vault/FileIO.h"
#include "vault/VaultLock.h"
#include "vault/VaultPaths.h"

namespace tollivar {

// The sizes come from settings_, as the parameter is already moved from; settings_ must therefore
// stay declared before the other two.
KeyListCiphers::KeyListCiphers(UserKeyList settings)
    : settings_(std::move(settings)), prepared_(settings_.size()), uses_(settings_.size()) {}

KeyListCiphers::~KeyListCiphers() {
    for (std::string& setting : settings_) {
        crypto::wipe(setting);
    }
}

// Valid numbers run from 0 to the list's size less one. Each call may fill a slot and raises a
// count, so calls from several threads need a lock outside.
const EnigmaSetting& KeyListCiphers::at(int keyNumber) {
    if (keyNumber < 0 || static_cast<std::size_t>(keyNumber) >= settings_.size()) {
        throw VaultError("The key list Data2.dat is damaged: it has no key number " +
                         std::to_string(keyNumber) + ".");
    }
    const auto index = static_cast<std::size_t>(keyNumber);
    auto& slot = prepared_[index];
    if (!slot) {
        try {
            slot = std::make_unique<EnigmaSetting>(settings_[index]);
        } catch (const CipherError&) {
            throw VaultError("The key list Data2.dat is damaged: key number " +
                             std::to_string(keyNumber) + " is not a usable setting.");
        }
    }
    // A key that keeps coming back, as in a large file, earns the fully folded tables.
    constexpr int UsesBeforeExpanding = 32;
    // Equality, not >=, makes the 32nd use expand the tables and later uses skip it.
    if (++uses_[index] == UsesBeforeExpanding) {
        slot->expand();
    }
    return *slot;
}

// No line is checked here: a bad setting shows when at() first prepares it.
UserKeyList parseUserKeyList(std::string_view text) {
    const auto pieces = text::split(text, "\n");
    return UserKeyList(pieces.begin(), pieces.end());
}

UserKeyList readUserKeyList(const std::string& path, const Key& key) {
    std::string text = UnsealText(key, readWholeFile(path));
    // Wipes the unsealed text once the list is built, or if parsing throws.
    const crypto::WipeOnExit wipeText(text);
    return parseUserKeyList(text);
}

KeyListCiphers openKeyList(const std::string& path, const Key& key) {
    return KeyListCiphers(readUserKeyList(path, key));
}

std::string newUserKeyListText() {
    std::string text;
    // One extra character per setting leaves room for the line breaks.
    text.reserve(UserKeyCount * (SettingLength + 1));
    for (int i = 0; i < UserKeyCount; ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += EnigmaModule::One_Setting_Generator();
    }
    return text;
}

} // namespace tollivar

namespace EnigmaModule {

void Default_Unique_User_EnigmaSettings(const tollivar::Key& master_password) {
    // Sealed before locking, so that the lock is held just for the write.
    const std::string sealed = tollivar::SealText(master_password, tollivar::newUserKeyListText());
    const tollivar::VaultPaths paths = tollivar::VaultPaths::current();
    const tollivar::VaultLock lock(paths, tollivar::LockMode::Exclusive);
    tollivar::writeFileAtomically(paths.keyList(), sealed);
}

} // namespace EnigmaModule

namespace Password_Read_Write {

// Undoes MapAlphaNum: number 0 gives Alpha's first character.
char MapNumAlpha(int n) {
    if (n < 0 || static_cast<std::size_t>(n) >= Alpha.size()) {
        throw tollivar::VaultError("Key number " + std::to_string(n) + " has no letter.");
    }
    return Alpha[static_cast<std::size_t>(n)];
}

int MapAlphaNum(char ch) {
    const std::size_t at = Alpha.find(ch);
    if (at == std::string_view::npos) {
        throw tollivar::VaultError("A record's key letter is not a letter.");
    }
    return static_cast<int>(at);
}

tollivar::UserKeyList ReadUserKeyList(const tollivar::Key& AESkey) {
    return tollivar::readUserKeyList(tollivar::VaultPaths::current().keyList(), AESkey);
}

} // namespace Password_Read_Write
