#include "ui/frame/MasterPassword.h"

std::string Master_Password;

namespace tollivar::ui {

std::optional<Vault>& signedInVault() {
    static std::optional<Vault> vault;
    return vault;
}

} // namespace tollivar::ui
