/*
 * Measures the Enigma transform, the making and preparing of its settings, and the sealing and key
 * derivation beside it. Inputs are made ahead of each loop over the state, so that only the loop's
 * body is timed, and DoNotOptimize keeps the compiler from dropping results that nothing reads.
 * Several benchmarks time one part of another's work, so that their figures can be set against
 * each other.
 */
#include "cipher/EnigmaSetting.h"
#include "cipher/Random.h"
#include "cipher/Sealing.h"
#include "modules/EnigmaModule.h"
#include "support/EnigmaStepwise.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Draws each symbol at random from the cipher's own alphabet; the spaces only give the string its
// length and are all overwritten.
std::string alphabetText(std::size_t length) {
    std::string text(length, ' ');
    for (char& c : text) {
        c = tollivar::AlphabetSymbols[tollivar::random::uniform(0, 95)];
    }
    return text;
}

// Symbols per second through the whole transform, setting preparation included.
void BM_EnigmaMachine(benchmark::State& state) {
    const std::string setting = EnigmaModule::One_Setting_Generator();
    const std::string text = alphabetText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(EnigmaModule::EnigmaMachine(text, setting));
    }
    // Symbols, not calls, are the items: 10 iterations at 4096 count as 40,960, which makes rates
    // comparable between lengths.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnigmaMachine)->Arg(654)->Arg(4096)->Arg(1 << 20);

// Symbols per second once the setting is prepared: the steady-state speed.
void BM_EnigmaTransform(benchmark::State& state) {
    const tollivar::EnigmaSetting setting(EnigmaModule::One_Setting_Generator());
    const std::string text = alphabetText(static_cast<std::size_t>(state.range(0)));
    // The transform writes through a bare pointer, so the buffer has its full size beforehand;
    // made here, its allocation stays out of the timing.
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        setting.transform(text, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnigmaTransform)->Arg(4096)->Arg(1 << 20);

// Preparing one setting: paid for every record, since each brings its own.
void BM_EnigmaSettingPrepare(benchmark::State& state) {
    const std::string setting = EnigmaModule::One_Setting_Generator();
    for (auto _ : state) {
        // Built and destroyed within each iteration, so the time covers both.
        tollivar::EnigmaSetting prepared(setting);
        benchmark::DoNotOptimize(&prepared);
    }
}
BENCHMARK(BM_EnigmaSettingPrepare);

// The test support's stepwise machine, given the same kind of input as BM_EnigmaMachine, whose
// 4096 run is the one to compare with.
void BM_EnigmaMachineStepwise(benchmark::State& state) {
    const std::string setting = EnigmaModule::One_Setting_Generator();
    const std::string text = alphabetText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tollivar::testing::EnigmaMachineStepwise(text, setting));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnigmaMachineStepwise)->Arg(4096);

void BM_OneSettingGenerator(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(EnigmaModule::One_Setting_Generator());
    }
}
BENCHMARK(BM_OneSettingGenerator);

// The random part of a fresh setting alone: the five shuffles a rewrite makes per record on
// the calling thread.
void BM_DrawSetting(benchmark::State& state) {
    // One draw serves all iterations, each filling it anew.
    tollivar::SettingDraw draw;
    for (auto _ : state) {
        tollivar::drawSetting(draw);
        benchmark::DoNotOptimize(draw);
    }
}
BENCHMARK(BM_DrawSetting);

void BM_SealText(benchmark::State& state) {
    // Derived once, outside the loop; BM_DeriveKey has that cost to itself.
    const tollivar::Key key = tollivar::DeriveKey("benchmark password");
    const std::string text = alphabetText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tollivar::SealText(key, text));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SealText)->Arg(1 << 20);

void BM_UnsealText(benchmark::State& state) {
    const tollivar::Key key = tollivar::DeriveKey("benchmark password");
    const std::string sealed =
        tollivar::SealText(key, alphabetText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tollivar::UnsealText(key, sealed));
    }
    // Counts the plain text's bytes, 1,048,576 an iteration, and not the sealed text's, so the
    // rate compares directly with BM_SealText.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnsealText)->Arg(1 << 20);

void BM_DeriveKey(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tollivar::DeriveKey("benchmark password"));
    }
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMicrosecond);

} // namespace
