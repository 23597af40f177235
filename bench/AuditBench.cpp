#include "VaultFixture.h"
#include "vault/VaultAudit.h"

#include "entries/Audit.h"
#include "entries/Strength.h"
#include "modules/PassGen.h"
#include "vault/Vault.h"

#include <benchmark/benchmark.h>

namespace {

// The whole audit as the command and the dialog run it: the vault read once, every password
// estimated, the shared ones grouped and all of them ordered.
void BM_Audit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tollivar::bench::Vault& vault = tollivar::bench::Vault::of(n, tollivar::bench::mixedEntry);
    const tollivar::Vault handle = tollivar::Vault::forKey(vault.key());
    for (auto _ : state) {
        const tollivar::audit::Report report = tollivar::audit::audit(handle);
        if (report.findings.size() != static_cast<std::size_t>(n)) {
            state.SkipWithError("not every entry was audited");
        }
        benchmark::DoNotOptimize(report.findings.data());
    }
}

// One password of range(0) characters, as the generator makes them; a fresh one for each
// run of the benchmark, the same one for each of its iterations.
void BM_PasswordStrength(benchmark::State& state) {
    const std::string password = PassGen::PasswordGen(static_cast<int>(state.range(0)));
    const std::string_view words[] = {"site-00042", "user42@example.org"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tollivar::strength::estimate(password, words));
    }
}

} // namespace

BENCHMARK(BM_Audit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordStrength)->Arg(8)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);
