#include "VaultFixture.h"

#include "vault/Vault.h"

#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

namespace {

// A KeePassXC export of n rows, every hundredth with a user name beyond ASCII.
std::string keePassXcExport(int n) {
    std::string text = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\","
                       "\"Icon\",\"Last Modified\",\"Created\"\n";
    for (int i = 0; i < n; ++i) {
        const std::string title = tollivar::bench::title(i);
        const std::string user = i % 100 == 0 ? "Jos\xC3\xA9 " + std::to_string(i)
                                              : "user" + std::to_string(i) + "@example.org";
        text += "\"Root/Web\",\"" + title + "\",\"" + user + "\",\"Xk3!pQ9#mZ2$wL7&\",\"https://" +
                title +
                ".example.org/login\",\"a short note\nover two lines\",\"\",\"0\","
                "\"2024-01-02T10:00:00Z\",\"2024-01-01T10:00:00Z\"\n";
    }
    return text;
}

// An export of range(0) rows into an empty vault: read, mapped, enciphered and written in one
// go, as import-csv does it after signing in.
void BM_ImportCsv(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tollivar::bench::Vault& vault = tollivar::bench::Vault::of(0);
    const tollivar::testing::TempFolder folder;
    const std::string file = folder.path() + "/export.csv";
    tollivar::writeFileAtomically(file, keePassXcExport(n));
    tollivar::Vault handle = tollivar::Vault::forKey(vault.key());
    for (auto _ : state) {
        const tollivar::CsvImportResult result =
            handle.importCsv(file, tollivar::CsvFormat::Auto, false);
        state.PauseTiming();
        if (result.imported != static_cast<std::size_t>(n)) {
            state.SkipWithError("not every row was imported");
        }
        vault.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ImportCsv)->Arg(10000)->Unit(benchmark::kMillisecond);
