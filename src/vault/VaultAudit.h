#pragma once

#include "entries/Audit.h"
#include "vault/Vault.h"

namespace tollivar::audit {

// Reads the vault once, under its shared lock, and audits it; the records read are wiped.
// The report has the master password's finding first, when there is one.
Report audit(const Vault& vault);

// The finding for the master password the vault was signed in with, or last changed to,
// when it is weak: what the audit lists before the entries.
std::optional<MasterPasswordFinding> masterPasswordFinding(const Vault& vault);

} // namespace tollivar::audit
