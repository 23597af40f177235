/*
 * Defines the two sign-in secrets; the key starts out absent.
 */
#include "ui/MasterPassword.h"

std::string Master_Password;
std::optional<tollivar::Key> Master_Password_key;
