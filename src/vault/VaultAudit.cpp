/*
 * Audits the opened records first, then attaches the master password's finding, which rests on the
 * score the vault handle keeps rather than on the password.
 */
#include "vault/VaultAudit.h"

#include "platform/Crypto.h"

namespace tollivar::audit {

Report audit(const Vault& vault) {
    const crypto::WipedTexts records{vault.records()};
    Report report = auditRecords(records.texts);
    report.masterPassword = masterPasswordFinding(vault);
    return report;
}

std::optional<MasterPasswordFinding> masterPasswordFinding(const Vault& vault) {
    return masterPasswordFinding(vault.masterPasswordScore());
}

} // namespace tollivar::audit
