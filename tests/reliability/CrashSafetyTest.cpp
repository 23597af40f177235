#include "modules/LoginScreenResponse.h"
#include "reliability/CrashVault.h"
#include "support/CurrentVaultRecords.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include "account/Account.h"
#include "support/TempVault.h"

#include "support/TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

using namespace tollivar;
using Clock = std::chrono::steady_clock;

namespace {

// The rewriting helper, its output read through a pipe.
class Rewriter {
public:
    explicit Rewriter(const std::string& home) {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string program = TOLLIVAR_VAULT_REWRITER;
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(home.c_str()),
                        nullptr};
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        output_ = fds[0];
        if (failed != 0) {
            close(output_);
            throw std::runtime_error("the rewriter did not start");
        }
    }

    ~Rewriter() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }

    // Waits for the first commit.
    void awaitCommit() {
        char c;
        while (read(output_, &c, 1) == 1) {
            said_ += c;
            if (c == '\n' && said_.find("committed ") != std::string::npos) {
                return;
            }
        }
    }

    struct Killed {
        int committed; // the last generation it said was committed, or -1
        bool midWrite; // it had started on a generation and not said it was committed
    };

    Killed killNow() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        char buffer[4096];
        for (ssize_t n; (n = read(output_, buffer, sizeof buffer)) > 0;) {
            said_.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the rewriter stopped by itself: " << status;
        const std::string marker = "committed ";
        const std::size_t at = said_.rfind(marker);
        return {at == std::string::npos ? -1 : std::stoi(said_.substr(at + marker.size())),
                said_.rfind("writing ") != std::string::npos &&
                    (at == std::string::npos || said_.rfind("writing ") > at)};
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string said_;
};

} // namespace

// A process rewriting a 10,000-entry vault is killed at random moments; each time the vault
// must open with its master password and hold one whole generation of entries: the one
// last committed, or the one being written if its rename got through.
TEST(CrashSafety, AVaultKilledWhileRewrittenHoldsTheOldOrTheNewEntries) {
    tollivar::testing::TempHome home;
    ASSERT_TRUE(account::signUp(crashtest::User, crashtest::Password, crashtest::Password));
    const Key key = DeriveKey(crashtest::Password);
    const std::string entries = FileHandling::HomeDir("Data3.dat");
    rewriteRecords(entries, crashtest::records(0), key);

    // One start and one full rewrite, timed, sets the range of the kills.
    const auto started = Clock::now();
    Rewriter first(home.path());
    first.awaitCommit();
    const auto cycle = Clock::now() - started;
    ASSERT_GE(first.killNow().committed, 1);
    int current = crashtest::generationOf(Password_Read_Write::ReadDecrypt(entries, key));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(
        0, 2 * std::chrono::duration_cast<std::chrono::microseconds>(cycle).count());

    constexpr int Kills = 40;
    std::set<int> generations;
    int midWrite = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int committed = current;
        {
            Rewriter rewriter(home.path());
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            const Rewriter::Killed killed = rewriter.killNow();
            committed = killed.committed < 0 ? current : killed.committed;
            midWrite += killed.midWrite;
        }

        ASSERT_TRUE(
            LoginScreenResponse::CheckCredentials(crashtest::User, crashtest::Password, key));
        const std::vector<std::string> opened = Password_Read_Write::ReadDecrypt(entries, key);
        const int generation = crashtest::generationOf(opened);
        ASSERT_TRUE(generation == committed || generation == committed + 1)
            << "last committed " << committed << ", found " << generation;
        ASSERT_EQ(opened, crashtest::records(generation));
        // The check file goes first, accepting the old entries file and the new one.
        ASSERT_FALSE(Vault::forKey(key).verify().damaged()) << "the kill left a failing check";
        generations.insert(generation);
        current = generation;
    }
    // Kills landed in the middle of rewrites, and the vault moved on between them.
    EXPECT_GE(midWrite, Kills / 4);
    EXPECT_GE(generations.size(), 3u);
    std::printf("%d of %d kills in the middle of a rewrite; %zu generations seen\n", midWrite,
                Kills, generations.size());
    // A kill before the rename of a save leaves its temporary file, a whole copy of the
    // entries; the next change clears what the kills left behind.
    Password_Read_Write::WriteEncrypt(entries, "one more", key);
    EXPECT_EQ(tollivar::testing::fileNamesIn(dataFolder(), true),
              (std::vector<std::string>{"Data1.dat", "Data2.dat", "Data3.dat", "tollivar.check",
                                        "tollivar.lock"}));
}

// Only files named as the program names its own temporary and staged files go: a user's
// copies beside the vault files, whatever they are called, stay.
TEST(CrashSafety, TheNextChangeClearsOnlyWhatAKilledSaveLeftBehind) {
    tollivar::testing::TempHome home;
    ASSERT_TRUE(account::signUp(crashtest::User, crashtest::Password, crashtest::Password));
    const struct {
        std::string folder;
        std::vector<std::string> ours, users;
    } folders[] = {
        {dataFolder(),
         {".Data3.dat.4242.tollivar-tmp", ".Data1.dat.tollivar-new", ".Data2.dat.tollivar-new"},
         {"Data3.dat.backup", "Data1.dat.before", "Data2.dat.copy01", "Data3.dat.cyPjPD",
          "notes.txt", "tollivar-tmp", ".Data3.dat.tollivar-tmp.txt"}},
        {exchangeFolder() + "/Backup",
         {".Data3_backup.dat.tollivar-new"},
         {"Data3_backup.dat.old"}},
        {exchangeFolder() + "/Export", {".ShareFile.dat.77.tollivar-tmp"}, {"ShareFile.dat.mine"}},
    };
    for (const auto& f : folders) {
        for (const auto* names : {&f.ours, &f.users}) {
            for (const std::string& name : *names) {
                writeFileAtomically(f.folder + "/" + name, "left behind");
            }
        }
    }
    Password_Read_Write::WriteEncrypt(FileHandling::HomeDir("Data3.dat"), "an entry",
                                      DeriveKey(crashtest::Password));
    for (const auto& f : folders) {
        const std::vector<std::string> files = tollivar::testing::fileNamesIn(f.folder, true);
        auto holds = [&](const std::string& name) {
            return std::find(files.begin(), files.end(), name) != files.end();
        };
        for (const std::string& name : f.ours) {
            EXPECT_FALSE(holds(name)) << name;
        }
        for (const std::string& name : f.users) {
            EXPECT_TRUE(holds(name)) << name;
        }
    }
}
