/*
 * Times sharing a whole vault, importing a share file and checking a title, against the fixture's
 * vaults. Vault::of builds a vault on first use and points the home folder at it, so it has to
 * come before any call that works on the vault's files.
 */
#include "VaultFixture.h"

#include "formats/ShareFile.h"
#include "modules/PassGen.h"
#include "modules/Sharing.h"
#include "support/ShareTexts.h"

#include <benchmark/benchmark.h>

using tollivar::bench::Vault;

namespace {

constexpr const char* Common = "a common password";

// Key derivation included, as the user waits for it.
void BM_ShareAll(benchmark::State& state) {
    Vault& vault = Vault::of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Password_Read_Write::ShareAll({"first recipient", "second recipient"}, Common, vault.key());
    }
}

// A share file of range(0) new entries into a vault of 10,000.
void BM_Import(benchmark::State& state) {
    Vault& vault = Vault::of(10000);
    std::vector<std::string> shared;
    for (int i = 0; i < state.range(0); ++i) {
        tollivar::FieldList entry = tollivar::bench::entry(i);
        // Without the prefix these would be the vault's own first entries: site-00042 is in it
        // already, shared-site-00042 is not.
        entry[0] = "shared-" + entry[0];
        shared.push_back(tollivar::joinFields(entry));
    }
    // The recipient named here and the password sealing the file must match those given to Import
    // below.
    const std::string text = tollivar::share::buildShareText(shared, {tollivar::bench::User});
    tollivar::writeFileAtomically(FileHandling::TollivarFiles_Dir("Import/ShareFile.dat"),
                                  tollivar::SealText(tollivar::DeriveKey(Common), text));
    for (auto _ : state) {
        Password_Read_Write::Import(Common, tollivar::bench::User, vault.key());
        state.PauseTiming();
        // Takes the imported entries out again, untimed; otherwise the next iteration would meet
        // their titles in the vault.
        vault.reset();
        state.ResumeTiming();
    }
}

// The fixture's titles all start with "site-", so the title asked for matches none of them.
void BM_DescriptionCheck(benchmark::State& state) {
    Vault& vault = Vault::of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(PassGen::DescriptionCheck("a new title", vault.key()));
    }
}

} // namespace

BENCHMARK(BM_ShareAll)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescriptionCheck)->Arg(10000)->Unit(benchmark::kMillisecond);
