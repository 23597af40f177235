#include "VaultFixture.h"

#include "account/Account.h"
#include "modules/Password_Read_Write.h"
#include "vault/Vault.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using tollivar::bench::Vault;

namespace {

// Resolved anew at each call, because the path follows the home folder that Vault::of last set.
std::string data3() {
    return FileHandling::HomeDir("Data3.dat");
}

void BM_ReadDecrypt(benchmark::State& state) {
    Vault& vault = Vault::of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Password_Read_Write::ReadDecrypt(data3(), vault.key()));
    }
    state.counters["file_bytes"] = static_cast<double>(vault.entriesFileSize());
}

// One append, in place: the last record is opened and the new one sealed at the file's end.
// The entries file's check value goes on with a part for the new bytes; without check values
// the journal keeps the file's length instead.
void writeEncrypt(benchmark::State& state, Vault::Checks checks) {
    // The fixture keeps vaults by size, maker and checks, so the checked and unchecked runs of one
    // size have separate folders.
    Vault& vault = Vault::of(static_cast<int>(state.range(0)), tollivar::bench::entry, checks);
    // Lies beyond the largest vault, whose last entry is 99999, so the title "site-999999" is new
    // in all of them.
    const std::string record = tollivar::joinFields(tollivar::bench::entry(999999));
    for (auto _ : state) {
        Password_Read_Write::WriteEncrypt(data3(), record, vault.key());
        state.PauseTiming();
        // Without this the file would grow by one record per iteration.
        vault.resetAfterAppend();
        state.ResumeTiming();
    }
}

void BM_WriteEncrypt(benchmark::State& state) {
    writeEncrypt(state, Vault::Checks::Kept);
}

// The fixture has no check file to restore here and removes any that an append left, so each
// append starts without one.
void BM_WriteEncryptUnchecked(benchmark::State& state) {
    writeEncrypt(state, Vault::Checks::None);
}

// The title searched for is the last one, so every record is opened.
void BM_SearchFile(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Vault& vault = Vault::of(n);
    // Titles count from 0, so a vault of 1000 ends with "site-00999".
    const std::string wanted = tollivar::bench::title(n - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Password_Read_Write::SearchFile(wanted, vault.key()));
    }
}

void BM_DelPassword(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Vault& vault = Vault::of(n);
    // Made by the same function as the vault's records, so its fields equal the stored ones. With
    // n = 1000 it is entry 500, with about half the records on either side.
    const tollivar::FieldList middle = tollivar::bench::entry(n / 2);
    for (auto _ : state) {
        Password_Read_Write::DelPassword(middle, vault.key());
        state.PauseTiming();
        // Otherwise the next iteration would look for an entry that is already gone.
        vault.reset();
        state.ResumeTiming();
    }
}

// Every entry sealed anew under a fresh key list: the vault is put back under the old master
// password, and signed in to again, between runs.
void BM_ChangeMasterPassword(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Vault& vault = Vault::of(n);
    constexpr const char* next = "a new bench master password";
    for (auto _ : state) {
        state.PauseTiming();
        tollivar::Vault signedIn =
            *tollivar::Vault::signIn(tollivar::bench::User, tollivar::bench::Password).vault;
        state.ResumeTiming();
        if (!signedIn.changeMasterPassword(tollivar::bench::Password, next, next).ok()) {
            state.SkipWithError("the change was refused");
            break;
        }
        state.PauseTiming();
        vault.reset(true, true);
        state.ResumeTiming();
    }
}

void BM_EditPassword(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Vault& vault = Vault::of(n);
    const tollivar::FieldList middle = tollivar::bench::entry(n / 2);
    tollivar::FieldList edited = middle;
    // Field 2 is the password, after title and user name; the other fields stay as stored.
    edited[2] = "a new password 1";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Password_Read_Write::EditPassword(middle, edited, vault.key()));
        state.PauseTiming();
        vault.reset();
        state.ResumeTiming();
    }
}

// Key derivation plus the credentials check, as a press of the sign-in button.
void BM_SignIn(benchmark::State& state) {
    // Called for its effect: the vault exists and is the home folder before the clock starts.
    Vault::of(1000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tollivar::Vault::signIn(tollivar::bench::User, tollivar::bench::Password));
    }
}

// The field must include its colon, as the number is parsed from what follows it: "VmRSS:   5120
// kB" gives 5120, since stol skips leading blanks and stops at the unit. Gives -1 if no line
// starts with the field or the file can't be opened.
long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// Memory that reading the vault needs at its peak, against the entries file's size. Read
// in a child process, whose peak starts at what it inherits.
void BM_ReadDecryptPeakMemory(benchmark::State& state) {
    Vault& vault = Vault::of(static_cast<int>(state.range(0)));
    long growthKb = 0;
    for (auto _ : state) {
        // The child has its own copy of growthKb, so its result can reach the parent only through
        // a pipe.
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            const long before = statusKilobytes("VmRSS:");
            {
                const auto records = Password_Read_Write::ReadDecrypt(data3(), vault.key());
                benchmark::DoNotOptimize(records.data());
            }
            // VmHWM is a high-water mark, so it still holds the peak although the records are
            // already freed. From 50,000 kB before to a peak of 80,000 kB, the growth is 30,000
            // kB.
            const long grown = statusKilobytes("VmHWM:") - before;
            [[maybe_unused]] auto written = write(pipeEnds[1], &grown, sizeof grown);
            // Skips static destructors and exit handlers: the fixture's vaults and their folders
            // still belong to the parent.
            _exit(0);
        }
        // Blocks until the child has written its figure; waitpid then collects the ended child.
        read(pipeEnds[0], &growthKb, sizeof growthKb);
        waitpid(child, nullptr, 0);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
    state.counters["peak_bytes"] = static_cast<double>(growthKb) * 1024;
    state.counters["peak_per_file_byte"] =
        static_cast<double>(growthKb) * 1024 / static_cast<double>(vault.entriesFileSize());
}

// A conflict copy as large as the vault merged into it: half its entries are the vault's own,
// the other half the same titles with another password, each added under a title " (2)".
void BM_Merge(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Vault& vault = Vault::of(n);
    const tollivar::testing::TempFolder aside;
    const std::string copy = aside.path() + "/Data3 (conflicted copy 2026-12-14 101010).dat";
    {
        std::vector<std::string> records;
        for (int i = 0; i < n; ++i) {
            tollivar::FieldList made = tollivar::bench::entry(i);
            if (i % 2 == 1) {
                made[2] = "changed elsewhere " + std::to_string(i);
            }
            records.push_back(tollivar::joinFields(made));
        }
        tollivar::rewriteRecords(copy, records, vault.key());
    }
    tollivar::SignInAttempt signedIn =
        tollivar::Vault::signIn(tollivar::bench::User, tollivar::bench::Password);
    for (auto _ : state) {
        const tollivar::MergeResult merged = signedIn.vault->mergeEntriesFile(copy, false);
        benchmark::DoNotOptimize(merged.added.data());
        state.PauseTiming();
        if (merged.added.size() != static_cast<std::size_t>(n / 2)) {
            state.SkipWithError("the merge added another number of entries");
        }
        vault.resetAfterAppend();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ReadDecrypt)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteEncrypt)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteEncryptUnchecked)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelPassword)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeMasterPassword)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditPassword)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDecryptPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
