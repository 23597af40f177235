/*
 * Answers the login screen's two questions by asking the account and vault code.
 */
#include "modules/LoginScreenResponse.h"

#include "account/Account.h"
#include "vault/Vault.h"

#include <exception>

namespace LoginScreenResponse {

bool CheckUser() {
    return tollivar::account::exists();
}

bool CheckCredentials(std::string_view usrName, std::string_view paswrd, const tollivar::Key& key) {
    try {
        return tollivar::Vault::forKey(key).credentialsMatch(usrName, paswrd);
    } catch (const std::exception&) {
        // The caller cannot tell a record that failed to open from credentials that differ.
        return false;
    }
}

} // namespace LoginScreenResponse
