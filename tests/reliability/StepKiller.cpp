// Runs one vault operation in a home folder and ends itself, as a kill would, at its write
// step number N (counting from 0 every step the write seam sees); exits 0 when the
// operation ended before step N.
//
//     step_killer HOME OPERATION N      OPERATION: signup, add, backup, restore, passwd or
//                                   merge (of the data folder's "Data3 (conflicted copy).dat")
#include "reliability/KillWalk.h"

#include "account/Account.h"
#include "platform/FileIO.h"
#include "platform/HomeFolder.h"
#include "support/Faults.h"
#include "vault/Vault.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tollivar;
using tollivar::testing::ScopedWriteFault;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s HOME OPERATION N\n", argv[0]);
        return 2;
    }
    setHomeFolderOverride(argv[1]);
    const std::string operation = argv[2];
    const int killAt = std::atoi(argv[3]);
    int step = 0;
    const ScopedWriteFault killer([&](const std::string&, WriteStep) {
        if (step++ == killAt) {
            _exit(killwalk::Killed);
        }
        return false;
    });
    try {
        if (operation == "signup") {
            return account::signUp(killwalk::User, killwalk::Password, killwalk::Password) ? 0 : 1;
        }
        Vault vault = *Vault::signIn(killwalk::User, killwalk::Password).vault;
        if (operation == "add") {
            return vault.add({"added", "user", "pw", ""}).added() ? 0 : 1;
        }
        if (operation == "backup") {
            vault.backup();
            return 0;
        }
        if (operation == "passwd") {
            return vault.changeMasterPassword(killwalk::Password, killwalk::NewPassword,
                                              killwalk::NewPassword)
                           .ok()
                       ? 0
                       : 1;
        }
        if (operation == "merge") {
            vault.mergeEntriesFile(vault.paths().dataFile(killwalk::ConflictCopy), false,
                                   std::nullopt, true);
            return 0;
        }
        if (operation == "restore") {
            vault.restore();
            return 0;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    std::fprintf(stderr, "no operation %s\n", operation.c_str());
    return 2;
}
