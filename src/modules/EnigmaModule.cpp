/*
 * Hands cipher work to the cipher library under this module's names. The one real sequence here
 * makes a new key list, seals it and then writes it under the vault lock.
 */
#include "modules/EnigmaModule.h"

#include "cipher/EnigmaSetting.h"
#include "cipher/Sealing.h"
#include "formats/UserKeyList.h"
#include "platform/FileIO.h"
#include "vault/VaultLock.h"
#include "vault/VaultPaths.h"

namespace EnigmaModule {

std::string One_Setting_Generator() {
    return tollivar::settingText(tollivar::drawSetting());
}

std::string EnigmaMachine(std::string_view msg_str, std::string_view enigma_setting_str) {
    return tollivar::EnigmaSetting(enigma_setting_str).transform(msg_str);
}

std::string& move_rotor(std::string& rotor) {
    return tollivar::turnRotor(rotor);
}

void Default_Unique_User_EnigmaSettings(const tollivar::Key& master_password) {
    // The list is made and sealed before the lock is taken, so a failure in sealing leaves the
    // existing file untouched.
    const std::string sealed = tollivar::SealText(master_password, tollivar::newUserKeyListText());
    const tollivar::VaultPaths paths = tollivar::VaultPaths::current();
    const tollivar::VaultLock lock(paths, tollivar::LockMode::Exclusive);
    tollivar::writeFileAtomically(paths.keyList(), sealed);
}

} // namespace EnigmaModule
