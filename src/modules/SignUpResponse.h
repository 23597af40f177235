#pragma once

#include <string_view>

namespace SignUpResponse {

// The sign-up rules: the confirmation matches, a user name of 8 to 50 characters without a
// comma, a master password of at least 8 characters that differs from the user name.
bool CheckMainPassword(std::string_view usrName, std::string_view paswrd,
                       std::string_view repaswrd);

} // namespace SignUpResponse
