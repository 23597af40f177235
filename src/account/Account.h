#pragma once

#include "cipher/Key.h"

#include <optional>
#include <string_view>

namespace SignUpResponse {

// The sign-up rules: the confirmation matches, a user name of 8 to 50 characters without a
// comma, a master password of at least 8 characters that differs from the user name.
bool CheckMainPassword(std::string_view usrName, std::string_view paswrd,
                       std::string_view repaswrd);

} // namespace SignUpResponse

namespace LoginScreenResponse {

// Whether an account exists: Data1.dat is a file in the data folder.
bool CheckUser();

// Whether the credentials record opened with key holds exactly this user name and master
// password. Any failure to open it answers false.
bool CheckCredentials(std::string_view usrName, std::string_view paswrd, const tollivar::Key& key);

} // namespace LoginScreenResponse

namespace tollivar::account {

// Creates the folders and a new, empty vault. False, touching nothing, when the rules
// refuse. Throws Error, leaving no vault file behind, when a text holds a character that
// cannot be stored or the disk refuses.
bool signUp(std::string_view user, std::string_view p1, std::string_view p2);

enum class SignInResult { NoAccount, Refused, SignedIn };

// Derives the master key into masterKey first, whatever follows, then checks the account
// and the credentials.
SignInResult signIn(std::string_view username, std::string_view password,
                    std::optional<Key>& masterKey);

} // namespace tollivar::account
