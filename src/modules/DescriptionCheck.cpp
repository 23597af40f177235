/*
 * Turns the vault's title rule into a "must refuse" answer by negating its verdict.
 */
#include "modules/PassGen.h"

#include "vault/Vault.h"

namespace PassGen {

bool DescriptionCheck(std::string_view description, const tollivar::Key& key) {
    return !tollivar::Vault::forKey(key).titleRule(description).ok();
}

} // namespace PassGen
