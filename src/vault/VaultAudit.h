#pragma once

#include "entries/Audit.h"
#include "vault/Vault.h"

namespace tollivar::audit {

// Reads the vault once, under its shared lock, and audits it; the records read are wiped.
Report audit(const Vault& vault);

} // namespace tollivar::audit
