#pragma once

#include "cli/SecretInput.h"
#include "vault/Vault.h"

#include <string>

namespace tollivar::cli {

// Who signed in, for as long as one command runs.
struct Session {
    Secret password;
    Vault vault;

    const std::string& user() const { return vault.user(); }
};

// Whether a sign-in names the conflict copies it finds, on standard error.
enum class ConflictNotice { Tell, Quiet };

// Reads the user name and the master password and checks them as the sign-in screen does.
// Throws Refusal when there is no account or the credentials do not match it. passwordWhat
// names the master password in its prompt. Conflict copies a sync tool left
// beside the vault are named on standard error, before the command's own output.
Session signIn(Input& input, std::string_view passwordWhat = "master password",
               ConflictNotice notice = ConflictNotice::Tell);

} // namespace tollivar::cli
