#include "platform/FileIO.h"
#include "support/TempFolder.h"
#include "vault/Settings.h"
#include "vault/VaultPaths.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A settings file of state.range(0) bytes, nearly all of it comment lines, read as the
// interface reads it before its first frame.
void BM_ReadSettings(benchmark::State& state) {
    const tollivar::testing::TempFolder home;
    const tollivar::VaultPaths paths(home.path());
    std::filesystem::create_directories(paths.dataFolder());
    std::string text = "[lock]\nidleMinutes = 12 ; sooner\n";
    while (text.size() < static_cast<std::size_t>(state.range(0))) {
        text += "; a comment line of the kind an editor leaves behind\n";
    }
    tollivar::writeFileAtomically(paths.dataFile(tollivar::files::Settings), text);
    for (auto _ : state) {
        std::vector<std::string> warnings;
        benchmark::DoNotOptimize(tollivar::readSettings(paths, warnings));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_ReadSettings)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
