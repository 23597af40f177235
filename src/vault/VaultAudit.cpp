/*
 * Audits a vault's record texts, holding them only for the call.
 */
#include "vault/VaultAudit.h"

#include "platform/Crypto.h"

namespace tollivar::audit {

Report audit(const Vault& vault) {
    const crypto::WipedTexts records{vault.records()};
    return auditRecords(records.texts);
}

} // namespace tollivar::audit
