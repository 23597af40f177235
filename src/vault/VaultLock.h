#pragma once

#include "platform/Errors.h"
#include "vault/VaultPaths.h"

#include <chrono>
#include <string>
#include <string_view>

namespace tollivar {

// How long an operation waits for another window or command to finish with the vault.
inline constexpr std::chrono::seconds LockWait{10};

inline constexpr std::string_view VaultBusyMessage =
    "The vault is being changed by another Tollivar window or command; try again.";
// The same when the others only read it.
inline constexpr std::string_view VaultInUseMessage =
    "The vault is in use by another Tollivar window or command; try again.";

// The lock was not free within LockWait; nothing was changed.
class VaultBusy : public VaultError {
public:
    explicit VaultBusy(bool changing = true)
        : VaultError(std::string(changing ? VaultBusyMessage : VaultInUseMessage)) {}
};

enum class LockMode {
    Shared,    // reads: any number at once, never while a change is made
    Exclusive, // changes: one at a time, from before the read of what changes to the last rename
};

// Holds the vault's lock (flock on tollivar.lock in the data folder) for one operation. The
// system lets go of it when the process ends, however it ends, so a killed process never
// leaves the vault locked. Taking it also finishes a change to several files that a killed
// process left under way, and an exclusive taking clears what killed writes left behind.
// Nested takings in one process share the outer one; an exclusive one inside a shared one is
// a fault of the program. Without a data folder there is no vault to guard, and nothing is
// locked.
class VaultLock {
public:
    VaultLock(const VaultPaths& paths, LockMode mode);
    ~VaultLock();
    VaultLock(const VaultLock&) = delete;
    VaultLock& operator=(const VaultLock&) = delete;

private:
    std::string file_;
    bool held_ = false;
};

} // namespace tollivar
