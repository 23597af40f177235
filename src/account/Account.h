#pragma once

#include "cipher/Key.h"
#include "passgen/Rules.h"

#include <string_view>

namespace SignUpResponse {

// The sign-up rules: the confirmation matches, a user name of 8 to 50 characters without a
// comma, a master password of at least 8 characters that differs from the user name.
bool CheckMainPassword(std::string_view usrName, std::string_view paswrd,
                       std::string_view repaswrd);

} // namespace SignUpResponse

namespace LoginScreenResponse {

// Whether an account exists: Data1.dat is a file in the data folder. A sign-up cut short by
// a kill is finished first.
bool CheckUser();

// Whether the credentials record opened with key holds exactly this user name and master
// password. Any failure to open it answers false.
bool CheckCredentials(std::string_view usrName, std::string_view paswrd, const tollivar::Key& key);

} // namespace LoginScreenResponse

namespace tollivar::account {

// Whether a sign-up may make a vault here: refused, naming them, while any of the three vault
// files is in the data folder, since a sign-up would replace it.
rules::Verdict signUpPossible();

// Creates the folders and a new, empty vault, its three files as one change. Refused by a
// rule (a sign-up rule, a text that cannot be stored, or vault files already there), it
// touches no file and says why. Throws Error, leaving no vault file behind, when the disk
// refuses.
rules::Verdict signUp(std::string_view user, std::string_view p1, std::string_view p2);

} // namespace tollivar::account
