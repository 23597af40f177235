#pragma once

#include "cipher/Key.h"

#include <optional>
#include <string>

// The signed-in user's secrets, process-wide and touched only on the event thread.

// The typed master password, and only while the master key is derived from it at sign-in.
extern std::string Master_Password;

// The master key derived at the latest press of the sign-in button; absent before the first.
// Screens pass it to every vault operation.
extern std::optional<tollivar::Key> Master_Password_key;
