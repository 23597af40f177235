// What must never happen to a vault, tried through tollivar-cli as a person or a script
// would: each row is one trial, refused with a sentence and the exit status that
// docs/command-line.md gives, and every file of the home folder byte for byte as it was.
#include "CliRunner.h"

#include "cipher/Alphabet.h"
#include "cli/SecretInput.h"
#include "platform/FileIO.h"
#include "support/FileSnapshot.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

using namespace tollivar;
using tollivar::testing::changed;
using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::filesUnder;
using tollivar::testing::lines;

namespace {

namespace fs = std::filesystem;

// The data folder's place under the home is spelled out here and has to match the one the command
// uses. fs::remove on a name that does not exist returns false without an error, so with a wrong
// path a row that takes a file away would run against an intact vault.
std::string data(const CliHome& home, const std::string& name) {
    return home.path() + "/AppData/Roaming/Tollivar/" + name;
}

constexpr const char* U = CliHome::User;
constexpr const char* P = CliHome::Password;

} // namespace

// One vault is built once and copied for each row. The row's prepare damages the copy, the files
// are recorded, the command runs, and its status, its sentence and the files are then checked.
TEST(CliGuards, EachTrialIsRefusedWithASentenceAndChangesNothing) {
    const std::string separator(FieldSeparator);
    const struct Case {
        const char* trial;
        // Brings the copied home into the state of the trial by changing files on disk; rows about
        // what is typed leave it empty.
        std::function<void(const CliHome&)> prepare;
        std::vector<std::string> args;
        std::string input;
        // In this table 1 goes with the refused sign-up and with forbidden characters in what was
        // typed, 2 with files or folders that cannot be used and with the overlong line.
        int status;
        // A part of the expected sentence, looked for anywhere in standard error, so a row can
        // stop before the folder's path, which differs from home to home.
        std::string says;
    } cases[] = {
        {"sign-up with the credentials file deleted by mistake",
         [](const CliHome& h) { fs::remove(data(h, "Data1.dat")); },
         {"signup"},
         lines({"new user 1", "new password", "new password"}),
         1,
         "Data2.dat, Data3.dat. Signing up would replace them"},
        {"restore of a backup whose entries file was cut short",
         [](const CliHome& h) {
             // Keeps the first 1000 bytes. substr returns a shorter text whole, so the row depends
             // on the backup being longer than that; with 1000 bytes or fewer nothing would be
             // cut.
             const std::string cut = h.exchange("Backup/Data3_backup.dat");
             writeFileAtomically(cut, readWholeFile(cut).substr(0, 1000));
         },
         {"restore"},
         lines({U, P}),
         2,
         "The backup file Data3_backup.dat in"},
        {"restore of a backup whose key list is garbage",
         [](const CliHome& h) {
             // The file is there and can be read, so the refusal has to come from what it holds.
             writeFileAtomically(h.exchange("Backup/Data2_backup.dat"), std::string(32749, 'g'));
         },
         {"restore"},
         lines({U, P}),
         2,
         "The backup file Data2_backup.dat in"},
        {"backup of a vault whose entries file is garbage",
         [](const CliHome& h) {
             // The copied home still has the good backup made from the starting vault; a backup
             // taken now would put 204800 bytes of garbage in place of its entries.
             writeFileAtomically(data(h, "Data3.dat"), std::string(200 * 1024, '\xEE'));
         },
         {"backup"},
         lines({U, P}),
         2,
         "The entries file Data3.dat in"},
        {"add with the field separator in the user name",
         [](const CliHome&) {},
         {"add", "new entry", "-u", "alice" + separator + "bob"},
         lines({U, P, "pw"}),
         1,
         "The user name holds \"" + separator},
        {"add with the unit separator in the notes",
         [](const CliHome&) {},
         {"add", "new entry", "-n", "one\x1Ftwo"},
         lines({U, P, "pw"}),
         1,
         "The notes hold the control character U+001F"},
        {"edit to a password holding the field separator",
         [](const CliHome&) {},
         {"edit", "entry 1", "-p"},
         lines({U, P, "pw" + separator}),
         1,
         "The password holds"},
        {"share for a recipient holding the field separator",
         [](const CliHome&) {},
         {"export", "--to", "bob" + separator, "--all"},
         lines({U, P, "common password"}),
         1,
         "The recipient name"},
        {"a FIFO in place of the entries file",
         [](const CliHome& h) {
             // mkfifo fails on a name that exists, so the real file goes first. An ordinary open
             // of a FIFO for reading waits until someone writes to it, so a command that did not
             // look at the kind of file first would hang here.
             fs::remove(data(h, "Data3.dat"));
             ASSERT_EQ(::mkfifo(data(h, "Data3.dat").c_str(), 0600), 0);
         },
         {"ls"},
         lines({U, P}),
         2,
         "is a FIFO, not an ordinary file"},
        {"a FIFO in place of the received share file",
         [](const CliHome& h) {
             // Nothing has to be removed first: the starting vault never received a share file, so
             // the name is free.
             ASSERT_EQ(::mkfifo(h.exchange("Import/ShareFile.dat").c_str(), 0600), 0);
         },
         {"import"},
         lines({U, P, "common password"}),
         2,
         "is a FIFO, not an ordinary file"},
        {"an Export folder linked to a file",
         [](const CliHome& h) {
             // The folder has to go before a link can take its name. The link leads to the vault's
             // own credentials file, so a command that wrote through it would hit the vault
             // itself.
             fs::remove_all(h.exchange("Export"));
             fs::create_symlink(data(h, "Data1.dat"), h.exchange("Export"));
         },
         {"export", "--to", "bob user", "--all"},
         lines({U, P, "common password"}),
         2,
         "Export folder"},
        {"the key list missing",
         [](const CliHome& h) { fs::remove(data(h, "Data2.dat")); },
         {"ls"},
         lines({U, P}),
         2,
         "The key list Data2.dat"},
        {"the key list emptied",
         [](const CliHome& h) { writeFileAtomically(data(h, "Data2.dat"), ""); },
         {"show", "entry 1"},
         lines({U, P}),
         2,
         "The key list Data2.dat"},
        {"the entries file damaged",
         [](const CliHome& h) {
             writeFileAtomically(data(h, "Data3.dat"), std::string(5000, '\xEE'));
         },
         {"ls"},
         lines({U, P}),
         2,
         "Data3.dat is damaged"},
        {"a line of a megabyte and more",
         [](const CliHome&) {},
         {"ls"},
         std::string(cli::Input::MaxLine + 1, 'u') + "\n",
         2,
         "longer than 1 MiB"},
    };
    // The default constructor leaves a home with an account, which signedIn can use at once.
    CliHome start;
    // Makes "entry 1" to "entry 3"; the edit and show rows name "entry 1".
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(start.signedIn({"add", "entry " + std::to_string(i)}, {"pw"}).status, 0);
    }
    // The two restore rows damage this backup, so it must exist before the home is copied.
    ASSERT_EQ(start.signedIn({"backup"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trial);
        // With false no account is made, and the copy fills the home. A fresh one for each row
        // keeps the damage of one trial out of the next.
        CliHome home(false);
        home.copyFrom(start);
        c.prepare(home);
        // Recorded after prepare, so that the row's own damage counts as the state to be kept and
        // only what the command does can show as a change.
        const auto before = filesUnder(home.path());
        const CliRun run = home.run(c.args, c.input);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // The first line break must be the last character: in "Refused.\n", 9 characters, it is
        // found at 8. For empty text both sides come to the same value, npos, so it is the check
        // for the row's sentence that demands some text.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one sentence, one line";
        EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
    }
}

// Standard input that is a file is read in blocks, and each command takes only its lines.
TEST(CliGuards, CommandsSharingAFileOnStandardInputTakeTheirLinesInTurn) {
    // The three commands inherit one open file and with it one read position. Each has to leave
    // that position just after its own last line, or the next would start in the wrong place.
    CliHome home;
    const std::string input = home.path() + "/input";
    // Eight lines: three for the first add (user name, master password, entry password), three for
    // the second, two for ls.
    writeFileAtomically(input, lines({U, P, "first password", U, P, "second password", U, P}));
    const std::string cli = TOLLIVAR_CLI_PATH;
    // The redirection of the braces gives the three commands the same standard input; ls sends its
    // output to a file of its own, the others' goes to /dev/null. The && stops at the first
    // failure, which then becomes the script's status. The paths stand in single quotes and so
    // must not hold one.
    const std::string script = "cd '" + home.path() + "' && export HOME='" + home.path() +
                               "' && { '" + cli + "' add one && '" + cli + "' add two && '" + cli +
                               "' ls > listed; } < input > /dev/null";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(readWholeFile(home.path() + "/listed"), "one\ntwo\n");
    // "second password" is the sixth line of the input; finding it under "two" shows that the
    // second add began at line four.
    EXPECT_EQ(home.signedIn({"show", "two", "-s"}).out,
              "Title:     two\nUser name: \nPassword:  second password\nNotes:     \n");
}

// A full disk is named as such. It needs a small file system of its own, which only root may
// mount; elsewhere the test is skipped.
TEST(CliGuards, AFullDiskSaysSo) {
    // The home is left empty because the mount below covers the folder: files made before it would
    // be hidden, and the account has to lie on the small file system.
    CliHome home(false);
    if (::mount("tollivar-test", home.path().c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "a small file system cannot be mounted here";
    }
    const CliRun made = home.run({"signup"}, lines({U, P, P}));
    ASSERT_EQ(made.status, 0) << made.err;
    // The rest of the space goes to a file of the test's.
    {
        const std::string filler = home.path() + "/filler";
        std::FILE* file = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(4096, 'f');
        // fwrite may only fill the buffer and still report success; fflush passes the block on,
        // and that is where a full disk shows. 256 KiB hold 64 blocks of 4096 bytes, so the loop
        // ends after 64 at the latest.
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
               std::fflush(file) == 0) {
        }
        std::fclose(file);
    }
    const auto before = filesUnder(home.path());
    const CliRun add = home.signedIn({"add", "an entry"}, {"a password"});
    // Has to be read before the unmount, which takes the files away.
    const auto after = filesUnder(home.path());
    ::umount(home.path().c_str());
    EXPECT_EQ(add.status, 2);
    EXPECT_NE(add.err.find("No space left on device"), std::string::npos) << add.err;
    EXPECT_EQ(changed(before, after), std::vector<std::string>{});
}

namespace {

// Hands a folder and all it holds to another user, as a test run as root must to be refused
// what a user is refused.
void handOver(const std::string& root, uid_t user) {
    // The iterator below does not give the root itself, so it is handed over here. lchown changes
    // a link and not what it points to, so nothing outside the folder changes hands. The number
    // serves as user and group alike.
    ASSERT_EQ(::lchown(root.c_str(), user, user), 0);
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        ASSERT_EQ(::lchown(item.path().c_str(), user, user), 0) << item.path();
    }
}

} // namespace

// A vault on storage the user cannot write (a backup drive mounted read-only, a folder of
// someone else's): it reads without a lock, since nothing can change it either, and a change
// says why it cannot be made.
TEST(CliGuards, AVaultOnStorageThatCannotBeWrittenReadsAndRefusesChanges) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "Mail"}, {"a password"}).status, 0);
    const std::string data = home.path() + "/AppData/Roaming/Tollivar";
    // With the lock file gone, a command that wants the lock would have to create it, which the
    // folder's mode will forbid.
    std::filesystem::remove(data + "/tollivar.lock");
    // Left empty for an ordinary user, who is held by the folder's mode already. Root is not, so
    // the commands then run under another user id.
    std::optional<uid_t> as;
    if (::geteuid() == 0) {
        as = 65534; // nobody
        handOver(home.path(), *as);
    }
    // The owner may list and enter the folder but neither create, rename nor remove anything in
    // it.
    ASSERT_EQ(::chmod(data.c_str(), 0500), 0);
    const std::string credentials = lines({home.user(), CliHome::Password});

    const CliRun ls = tollivar::testing::runCli(home.path(), {"ls"}, credentials, as);
    const CliRun add =
        tollivar::testing::runCli(home.path(), {"add", "Other"}, credentials + "pw\n", as);
    ::chmod(data.c_str(), 0700);
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_EQ(ls.out, "Mail\n");
    EXPECT_EQ(add.status, 2);
    EXPECT_NE(add.err.find("can be read but not changed"), std::string::npos) << add.err;
    // Neither command made a lock file, so ls did its reading without one.
    EXPECT_FALSE(std::filesystem::exists(data + "/tollivar.lock"));
}

// Something other than an ordinary file where the lock file goes: every command says what it
// is and what to do.
TEST(CliGuards, ALockFileThatIsNotAnOrdinaryFileIsNamed) {
    const struct {
        // Serves twice, as the name of the trial and as the words expected in the message: "is a
        // folder. Tollivar needs an ordinary file".
        const char* what;
        std::function<void(const std::string& lock)> place;
    } cases[] = {
        {"a folder", [](const std::string& lock) { std::filesystem::create_directory(lock); }},
        {"a link",
         [](const std::string& lock) { std::filesystem::create_symlink("elsewhere", lock); }},
        {"a named pipe (FIFO)",
         [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CliHome home;
        const std::string lock = home.path() + "/AppData/Roaming/Tollivar/tollivar.lock";
        // The lock file left by the sign-up would keep the name occupied, and none of the three
        // replacements can be created over it.
        std::filesystem::remove(lock);
        c.place(lock);
        const CliRun ls = home.signedIn({"ls"});
        EXPECT_EQ(ls.status, 2);
        EXPECT_NE(ls.err.find(std::string("is ") + c.what + ". Tollivar needs an ordinary file"),
                  std::string::npos)
            << ls.err;
    }
}
