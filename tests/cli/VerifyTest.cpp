// tollivar-cli verify, and what the other commands do with a vault file that fails its check.
#include "CliRunner.h"

#include "cipher/Alphabet.h"
#include "cipher/Sealing.h"
#include "formats/RecordLine.h"
#include "platform/FileIO.h"
#include "support/FileSnapshot.h"

using namespace tollivar;
using tollivar::testing::changed;
using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::filesUnder;

namespace {

constexpr const char* AcceptHow =
    "To accept the vault's files as they are: tollivar-cli verify --accept";

std::string data(const CliHome& home, const std::string& name) {
    return home.path() + "/AppData/Roaming/Tollivar/" + name;
}

// What verify prints, a line per file, vault then backup, each in the state given.
std::string report(const CliHome& home, const std::string& vault, const std::string& backup,
                   const std::string& entries = "") {
    std::string text;
    for (const char* name : {"Data1.dat", "Data2.dat", "Data3.dat"}) {
        // An empty entries argument gives Data3.dat the same state as the other vault files;
        // otherwise it alone differs, as when one file is damaged.
        const bool isEntries = std::string(name) == "Data3.dat" && !entries.empty();
        text += data(home, name) + ": " + (isEntries ? entries : vault) + "\n";
    }
    for (const char* name : {"Data1_backup.dat", "Data2_backup.dat", "Data3_backup.dat"}) {
        text += home.exchange(std::string("Backup/") + name) + ": " + backup + "\n";
    }
    return text;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Flips the lowest bit of a symbol of the last entry's notes, the end of its line's text, to
// another symbol: the file still opens, its titles as they were, and only the check can tell.
void flipInLastNotes(const std::string& path) {
    std::string sealed = readWholeFile(path);
    // Opened only to choose the place. The change is made in the sealed text at the same offset,
    // which rests on the two lining up byte for byte and on a bit flipped in one being flipped in
    // the other.
    const std::string opened = UnsealText(DeriveKey(CliHome::Password), sealed);
    const std::size_t lineEnd = opened.find_last_not_of('\n') + 1;
    // Steps back over the RecordLineOverhead characters that end the line, then tries the eight
    // before them, last first. If the text before the overhead ends at offset 100, the offsets
    // tried are 99 down to 92. The last entry's notes must therefore be at least eight characters
    // long, or the flip could land in another field.
    for (std::size_t at = lineEnd - RecordLineOverhead; at-- > lineEnd - RecordLineOverhead - 8;) {
        if (alphabetPosition(static_cast<char>(opened[at] ^ 1)) >= 0) {
            sealed[at] = static_cast<char>(sealed[at] ^ 1);
            writeFileAtomically(path, sealed);
            return;
        }
    }
    ADD_FAILURE() << "no symbol to flip";
}

} // namespace

TEST(CliVerify, EachFileOfAWholeVaultIsOkAndABackupNeverMadeIsNotThere) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "entry 1"}, {"pw"}).status, 0);

    const CliRun before = home.signedIn({"verify"});
    EXPECT_EQ(before.status, 0) << before.err;
    // A backup that was never made is reported but is no failure: the status is still 0 and
    // nothing goes to the error output.
    EXPECT_EQ(before.out, report(home, "ok", "not there"));
    EXPECT_EQ(before.err, "");

    ASSERT_EQ(home.signedIn({"backup"}).status, 0);
    const CliRun after = home.signedIn({"verify"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, report(home, "ok", "ok"));
    EXPECT_EQ(after.err, "");
}

// After a change of master password the backup is sealed under the old one: it is said to
// be so, not damaged, and is checked with that password when it is given.
TEST(CliVerify, ABackupUnderAnEarlierMasterPasswordIsCheckedWithThatPassword) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "entry 1"}, {"pw"}).status, 0);
    ASSERT_EQ(home.signedIn({"backup"}).status, 0);
    const std::string next = "a new master password 77 quiet";
    ASSERT_EQ(
        home.run({"passwd"}, tollivar::testing::lines({home.user(), CliHome::Password, next, next}))
            .status,
        0);
    const CliRun plain = home.run({"verify"}, tollivar::testing::lines({home.user(), next}));
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, report(home, "ok", "under an earlier master password, not checked"));
    EXPECT_NE(plain.err.find("tollivar-cli verify --backup-password"), std::string::npos)
        << plain.err;
    EXPECT_EQ(plain.err.find("damaged"), std::string::npos) << plain.err;

    const CliRun withIt =
        home.run({"verify", "--backup-password"},
                 tollivar::testing::lines({home.user(), next, CliHome::Password}));
    EXPECT_EQ(withIt.status, 0) << withIt.err;
    EXPECT_EQ(withIt.out, report(home, "ok", "ok"));
    EXPECT_EQ(withIt.err, "");
}

// A repair says what it keeps and leaves out, does nothing without a yes, and with one sets
// the files aside and writes the vault anew.
TEST(CliVerify, ARepairSaysWhatItDoesAndWaitsForAYes) {
    CliHome home;
    for (const char* title : {"entry 1", "entry 2"}) {
        ASSERT_EQ(home.signedIn({"add", title}, {"pw"}).status, 0);
    }
    const CliRun nothing = home.signedIn({"verify", "--repair"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_NE(nothing.out.find("Nothing to repair"), std::string::npos) << nothing.out;

    flipInLastNotes(data(home, "Data3.dat"));
    const auto before = filesUnder(home.path());
    const CliRun no = home.signedIn({"verify", "--repair"}, {"no"});
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.out.find("Failing their check: Data3.dat."), std::string::npos) << no.out;
    EXPECT_NE(no.err.find("Nothing was repaired."), std::string::npos) << no.err;
    EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});

    const CliRun yes = home.signedIn({"verify", "--repair"}, {"yes"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_NE(yes.out.find("Repaired the vault: 2 entries written anew"), std::string::npos)
        << yes.out;
    const CliRun after = home.signedIn({"verify"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, report(home, "ok", "not there"));
}

TEST(CliVerify, AFlippedEntriesFileIsToldOnReadsRefusedOnChangesAndAccepted) {
    CliHome home;
    for (const char* title : {"entry 1", "entry 2", "entry 3"}) {
        ASSERT_EQ(home.signedIn({"add", title, "-n", "notes long enough to flip"}, {"pw"}).status,
                  0);
    }
    ASSERT_EQ(home.signedIn({"backup"}).status, 0);
    flipInLastNotes(data(home, "Data3.dat"));
    const std::string told =
        "The entries file Data3.dat in " + home.path() + "/AppData/Roaming/Tollivar changed";

    const CliRun listed = home.signedIn({"ls"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // All three lie in the one piece of the file that changed.
    EXPECT_EQ(listed.out, "entry 1  (unverified)\nentry 2  (unverified)\nentry 3  (unverified)\n");
    EXPECT_EQ(count(listed.err, told), 1u) << listed.err;
    EXPECT_EQ(count(listed.err, AcceptHow), 1u) << listed.err;

    const CliRun checked = home.signedIn({"verify"});
    EXPECT_EQ(checked.status, 2);
    EXPECT_EQ(checked.out, report(home, "ok", "ok", "damaged"));
    EXPECT_NE(checked.err.find(told), std::string::npos) << checked.err;

    const auto files = filesUnder(home.path());
    const CliRun added = home.signedIn({"add", "entry 4"}, {"pw"});
    EXPECT_EQ(added.status, 2);
    EXPECT_NE(added.err.find(told), std::string::npos) << added.err;
    EXPECT_NE(added.err.find("Nothing was changed."), std::string::npos) << added.err;
    EXPECT_EQ(changed(files, filesUnder(home.path())), std::vector<std::string>{});

    const CliRun accepted = home.signedIn({"verify", "--accept"});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    const CliRun again = home.signedIn({"verify"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, report(home, "ok", "ok"));
    EXPECT_EQ(again.err, "");
    const CliRun addedNow = home.signedIn({"add", "entry 4"}, {"pw"});
    EXPECT_EQ(addedNow.status, 0) << addedNow.err;
    EXPECT_EQ(addedNow.err, "");
}
