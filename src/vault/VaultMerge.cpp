#include "vault/Vault.h"

namespace tollivar {

MergeResult Vault::mergeEntriesFile(const std::string&, bool, std::optional<std::string_view>) {
    throw VaultError("Merging is not built yet.");
}

std::vector<ConflictCopy> Vault::conflictCopies() const {
    return {};
}

} // namespace tollivar
