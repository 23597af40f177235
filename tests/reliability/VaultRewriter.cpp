// Rewrites the crash test's vault again and again, one generation after another, until it
// is killed; prints "writing N" as it starts on generation N and "committed N" once that
// is on disk.
//
//     vault_rewriter HOME_FOLDER
#include "modules/Password_Read_Write.h"
#include "reliability/CrashVault.h"
#include "vault/Change.h"
#include "vault/Vault.h"

#include "cipher/Sealing.h"
#include "modules/FileHandling.h"
#include "platform/HomeFolder.h"

#include <cstdio>

using namespace tollivar;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HOME_FOLDER\n", argv[0]);
        return 2;
    }
    setHomeFolderOverride(argv[1]);
    const Key key = DeriveKey(crashtest::Password);
    const std::string entries = FileHandling::HomeDir("Data3.dat");
    int generation = crashtest::generationOf(Password_Read_Write::ReadDecrypt(entries, key));
    if (generation < 0) {
        std::fprintf(stderr, "The vault holds no generation.\n");
        return 1;
    }
    for (;;) {
        ++generation;
        std::printf("writing %d\n", generation);
        std::fflush(stdout);
        // The vault's own rewrite, which keeps the check file in step across a kill.
        Vault vault = Vault::forKey(key);
        Change change(vault);
        change.records();
        change.commit(crashtest::records(generation));
        std::printf("committed %d\n", generation);
        std::fflush(stdout);
    }
}
