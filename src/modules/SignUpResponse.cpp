/*
 * Reduces the sign-up rule to yes or no; unlike in PassGen's checks, true means acceptable.
 */
#include "modules/SignUpResponse.h"

#include "entries/Rules.h"

namespace SignUpResponse {

bool CheckMainPassword(std::string_view usrName, std::string_view paswrd,
                       std::string_view repaswrd) {
    return tollivar::rules::signUpRule(usrName, paswrd, repaswrd).ok();
}

} // namespace SignUpResponse
