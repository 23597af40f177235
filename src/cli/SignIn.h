#pragma once

#include "cipher/Key.h"
#include "cli/SecretInput.h"

#include <string>

namespace tollivar::cli {

// Who signed in, for as long as one command runs.
struct Session {
    std::string user;
    Secret password;
    Key key;
};

// Reads the user name and the master password and checks them as the sign-in screen does.
// Throws Refusal when there is no account or the credentials do not match it.
Session signIn(Input& input);

} // namespace tollivar::cli
