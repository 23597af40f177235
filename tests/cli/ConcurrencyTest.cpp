// Commands started together on one vault, as scripts and the desktop program may start
// them: every command that says it succeeded has its change in the vault, none is lost and
// nothing deleted comes back.
#include "CliRunner.h"
#include "support/CurrentVaultRecords.h"

#include "formats/RecordFile.h"
#include "platform/FileIO.h"
#include "vault/Vault.h"
#include "vault/VaultLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <csignal>
#include <latch>
#include <thread>

using namespace tollivar;
using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::EngineAt;

namespace {

// One command line for together(). The input is a single line that follows the credentials, so an
// rm or an edit that asks for nothing more leaves it empty.
struct Command {
    std::vector<std::string> args;
    std::string input; // after the user name and master password
};

// Starts every command at once, each from a thread of its own, and waits for all.
std::vector<CliRun> together(const CliHome& home, const std::vector<Command>& commands) {
    // Set before the first thread starts and put back only after the last join, because a signal's
    // disposition belongs to the whole process: a thread that restored it by itself would take it
    // from runs still going on.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN); // the threads' runs share it
    // Sized up front, so each thread writes only the element of its own index. Nothing reallocates
    // while they run, and no mutex is needed.
    std::vector<CliRun> runs(commands.size());
    // The count is the number of commands, so with 20 adds no run begins until the twentieth
    // thread has arrived. Without it the early commands could finish before the later threads
    // exist, and nothing would overlap.
    std::latch ready(static_cast<std::ptrdiff_t>(commands.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference, which holds because the threads are joined before this function
        // returns.
        threads.emplace_back([&, i] {
            ready.arrive_and_wait();
            runs[i] = home.signedIn(commands[i].args, {commands[i].input});
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::signal(SIGPIPE, oldPipe);
    return runs;
}

// A vault large enough that one rewrite takes a while, so that unguarded writers overlap.
void seed(const CliHome& home, const std::vector<FieldList>& entries) {
    const EngineAt engine(home);
    const Vault vault = *Vault::signIn(CliHome::User, CliHome::Password).vault;
    std::vector<std::string> records;
    // The tests add this 3000 to their expected totals, so the numbers have to change together. No
    // filler title equals a title the tests look up.
    for (int i = 0; i < 3000; ++i) {
        records.push_back(joinFields({"filler " + std::to_string(i), "u", "p", "n"}));
    }
    for (const FieldList& entry : entries) {
        records.push_back(joinFields(entry));
    }
    // The list goes in with one call rather than 3000 adds through the command line.
    rewriteRecords(vault.paths().entries(), records, vault.key());
}

// Reads the vault inside the test process once the commands are done, so the checks do not rest on
// what ls prints. Fields 0 to 3 of each entry are title, user name, password and notes.
std::vector<FieldList> entriesOf(const CliHome& home) {
    const EngineAt engine(home);
    std::vector<FieldList> all;
    for (const std::string& record :
         Vault::signIn(CliHome::User, CliHome::Password).vault->records()) {
        all.push_back(splitFields(record));
    }
    return all;
}

// Finds the first entry with exactly this title, case included. The result points into the vector
// passed in, so that vector must outlive it; it is null when nothing matches, which callers check
// before they read a field.
const FieldList* titled(const std::vector<FieldList>& entries, const std::string& title) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const FieldList& e) { return e.at(0) == title; });
    return found == entries.end() ? nullptr : &*found;
}

} // namespace

TEST(CliConcurrency, TwentyAddsStartedTogetherAllLand) {
    CliHome home;
    seed(home, {});
    std::vector<Command> adds;
    for (int i = 0; i < 20; ++i) {
        adds.push_back({{"add", "added " + std::to_string(i)}, "password " + std::to_string(i)});
    }
    const std::vector<CliRun> runs = together(home, adds);

    const std::vector<FieldList> entries = entriesOf(home);
    // Two adds that both started from the same 3000 entries would each write 3001 and leave one of
    // them out. The total shows such a loss, and the lookups below show whose it was.
    EXPECT_EQ(entries.size(), 3000u + 20u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].status, 0) << runs[i].err;
        const FieldList* added = titled(entries, "added " + std::to_string(i));
        ASSERT_NE(added, nullptr);
        // Pairs each title with its own password, so an entry put together from two commands would
        // fail too.
        EXPECT_EQ(added->at(2), "password " + std::to_string(i));
    }
}

TEST(CliConcurrency, AddsRacingDeletesAndEditsLoseNothingAndBringNothingBack) {
    CliHome home;
    std::vector<FieldList> start;
    for (int i = 0; i < 10; ++i) {
        start.push_back({"gone " + std::to_string(i), "u", "p", "n"});
        start.push_back({"edit " + std::to_string(i), "u", "p", "before"});
    }
    seed(home, start);
    // Each of the thirty commands touches an entry that no other one touches, so the right result
    // is the same in whatever order they get their turn.
    std::vector<Command> commands;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        commands.push_back({{"add", "new " + n}, "pw " + n});
        commands.push_back({{"rm", "gone " + n}, ""});
        commands.push_back({{"edit", "edit " + n, "-n", "after " + n}, ""});
    }
    const std::vector<CliRun> runs = together(home, commands);
    for (const CliRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.err;
    }

    const std::vector<FieldList> entries = entriesOf(home);
    // The vault starts with 3000 fillers and 20 entries, loses the 10 "gone" and gains the 10
    // "new": 3020, of which 10 are edited and 10 added.
    EXPECT_EQ(entries.size(), 3000u + 10u + 10u);
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        SCOPED_TRACE(n);
        EXPECT_NE(titled(entries, "new " + n), nullptr) << "an add was lost";
        EXPECT_EQ(titled(entries, "gone " + n), nullptr) << "a deleted entry came back";
        const FieldList* edited = titled(entries, "edit " + n);
        ASSERT_NE(edited, nullptr);
        // Notes that read "before" again would mean a later writer saved a copy of the list it had
        // read before the edit.
        EXPECT_EQ(edited->at(3), "after " + n) << "an edit was reverted";
    }
}

// Another window or command in the middle of a change, or of a long read, longer than the
// wait: the command says which, and changes nothing.
TEST(CliConcurrency, AVaultBusyBeyondTheWaitIsRefusedAndLeftAsItWas) {
    const struct {
        const char* holder;
        int lock;
        std::string_view said;
    } cases[] = {{"a change", LOCK_EX, VaultBusyMessage}, {"a read", LOCK_SH, VaultInUseMessage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        CliHome home;
        const std::string lockFile = home.path() + "/AppData/Roaming/Tollivar/tollivar.lock";
        // O_CLOEXEC keeps the descriptor out of the command started below. If the command
        // inherited it, closing it here would not by itself release the lock.
        const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0);
        // The exclusive lock stands for a writer and the shared one for a reader. The add is
        // refused under both, since a change cannot share the vault even with a reader.
        ASSERT_EQ(::flock(held, c.lock), 0);
        const std::string entries = home.path() + "/AppData/Roaming/Tollivar/Data3.dat";
        const std::string before = readWholeFile(entries);

        const CliRun add = home.signedIn({"add", "waiting"}, {"a password"});
        ::close(held);
        EXPECT_EQ(add.status, 2);
        EXPECT_EQ(add.err, std::string(c.said) + "\n");
        EXPECT_EQ(readWholeFile(entries), before);
    }
}
