#pragma once

#include "entries/Rules.h"

#include <string_view>

// Sign-up, and whether there is an account to sign in to; signing in is the vault's
// (Vault::signIn).
namespace tollivar::account {

// Whether an account exists: Data1.dat is a file in the data folder. A sign-up cut short by
// a kill is finished first.
bool exists();

// Whether a sign-up may make a vault here: refused, naming them, while any of the three vault
// files is in the data folder, since a sign-up would replace it.
rules::Verdict signUpPossible();

// Creates the folders and a new, empty vault, its three files as one change. Refused by a
// rule (a sign-up rule, a text that cannot be stored, or vault files already there), it
// touches no file and says why. Throws Error, leaving no vault file behind, when the disk
// refuses.
rules::Verdict signUp(std::string_view user, std::string_view p1, std::string_view p2);

} // namespace tollivar::account
