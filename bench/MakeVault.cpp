// Fills a home folder with a signed-up vault of N entries, the same entries the engine
// benchmarks use, for bench/cli_bench.sh to time the command line against.
#include "VaultFixture.h"
#include "support/CurrentVaultRecords.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Usage: tollivar_bench_vault HOME_FOLDER ENTRIES\n";
        return 2;
    }
    using namespace tollivar;
    setHomeFolderOverride(argv[1]);
    const int n = std::atoi(argv[2]);
    try {
        if (!account::signUp(bench::User, bench::Password, bench::Password)) {
            std::cerr << "The sign-up was refused.\n";
            return 1;
        }
        std::vector<std::string> records;
        for (int i = 0; i < n; ++i) {
            records.push_back(joinFields(bench::entry(i)));
        }
        rewriteRecords(FileHandling::HomeDir("Data3.dat"), records, DeriveKey(bench::Password));
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << "\n";
        return 2;
    }
    return 0;
}
