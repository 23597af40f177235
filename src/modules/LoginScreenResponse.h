#pragma once

#include "cipher/Key.h"

#include <string_view>

namespace LoginScreenResponse {

// Whether an account exists: Data1.dat is a file in the data folder. A sign-up cut short by
// a kill is finished first.
bool CheckUser();

// Whether the credentials record opened with key holds exactly this user name and master
// password. Any failure to open it answers false.
bool CheckCredentials(std::string_view usrName, std::string_view paswrd, const tollivar::Key& key);

} // namespace LoginScreenResponse
