// A vault or backup file changed by one bit is told and named, never locks the user out, and
// never travels into the other set; the ways back the sentences give work.
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "support/FileSnapshot.h"
#include "support/TempVault.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

using namespace tollivar;
using tollivar::testing::changed;
using tollivar::testing::fileBytes;
using tollivar::testing::Files;
using tollivar::testing::filesUnder;
using tollivar::testing::putBack;

namespace {

namespace fs = std::filesystem;

// No name here is part of another: Data1.dat does not occur inside Data1_backup.dat. A plain find
// therefore cannot take a backup file for its vault counterpart.
constexpr std::string_view SetFiles[] = {
    "Data1.dat",        "Data2.dat",        "Data3.dat",        "tollivar.check",
    "Data1_backup.dat", "Data2_backup.dat", "Data3_backup.dat", "tollivar_backup.check"};

// The file a sentence is about: the first of the sets' files it names. The way back it gives
// names others after it.
std::string subjectOf(const std::string& sentence) {
    // npos is the largest value, so a name that is not found never passes the test at < first. A
    // sentence that names none of the files gives an empty subject.
    std::size_t first = std::string::npos;
    std::string subject;
    for (const std::string_view name : SetFiles) {
        const std::size_t at = sentence.find(name);
        if (at < first) {
            first = at;
            subject = name;
        }
    }
    return subject;
}

// The exclusive or turns over one bit and leaves the length alone. For example, bit 0 turns '4'
// (0x34) into '5' (0x35). A position past the end fails the test and leaves the file as it was.
void flipBit(const std::string& path, std::size_t at, int bit) {
    std::string bytes = fileBytes(path);
    ASSERT_LT(at, bytes.size()) << path;
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
    writeFileAtomically(path, bytes);
}

// A digit of a check file's key tag: flipping its lowest bit leaves another digit, so that the
// file reads as whole but for the tag.
std::size_t keyTagDigit(const std::string& check) {
    // The searched text is five characters long, so tag + 5 is the first character after it.
    // Flipping bit 0 of a digit stays among the digits: '6' becomes '7' and '9' becomes '8'.
    // Without a tag the first byte is taken, and without a digit the character right after the
    // label.
    const std::size_t tag = check.find("\nkey ");
    if (tag == std::string::npos) {
        return 0;
    }
    const std::size_t digit = check.find_first_of("0123456789", tag + 5);
    return digit == std::string::npos ? tag + 5 : digit;
}

std::vector<FileReport> allFiles(const VerifyReport& report) {
    std::vector<FileReport> files = report.vault;
    files.insert(files.end(), report.backup.begin(), report.backup.end());
    return files;
}

} // namespace

class FileChecks : public tollivar::testing::VaultTest {
protected:
    // Leaves four entries in the vault and three in the backup, both sets whole. The snapshot
    // comes last, so that putBack returns a test to exactly this state. The base SetUp runs first,
    // because signedIn needs the account.
    void SetUp() override {
        VaultTest::SetUp();
        Vault v = signedIn();
        for (const std::string title : {"bank", "mail", "shop"}) {
            ASSERT_TRUE(v.add({title, "me", "pw of " + title, "notes"}).added());
        }
        v.backup();
        // One change ahead of the backup, so that the two sets' entries files differ.
        ASSERT_TRUE(v.add({"since the backup", "", "pw", ""}).added());
        start = filesUnder(home.path());
    }

    // Signs in with the right password and, if told is given, collects the notices there. The
    // callback holds the bare pointer, so the vector must still exist whenever it runs; callers
    // declare it before the vault.
    static Vault signedIn(std::vector<std::string>* told = nullptr) {
        SignInAttempt attempt = Vault::signIn(User, Password, [told](const std::string& s) {
            if (told != nullptr) {
                told->push_back(s);
            }
        });
        if (!attempt.vault) {
            // An ASSERT macro cannot be used in a function that returns a value, so a failed
            // sign-in is thrown and ends the test that way.
            throw std::runtime_error("the vault did not open");
        }
        return std::move(*attempt.vault);
    }

    static VaultPaths paths() { return VaultPaths::current(); }

    // Every file of both sets Ok, nothing to tell.
    static void expectAllOk(const VerifyReport& report) {
        // A whole check file gets no row of its own, so a good set lists three files. The bit-flip
        // test expects a row for a check file once it is damaged.
        EXPECT_EQ(report.vault.size(), 3u);
        EXPECT_EQ(report.backup.size(), 3u);
        for (const FileReport& file : allFiles(report)) {
            EXPECT_EQ(file.state, FileState::Ok) << file.path;
        }
        EXPECT_EQ(report.sentences, std::vector<std::string>{});
    }

    Files start;
};

// Eight files with four spots each, and the key tag spot for the two check files, make 34 rounds.
// Each round flips one bit, collects everything said about it, follows the way back and must end
// with both sets whole.
TEST_F(FileChecks, OneFlippedBitIsNamedNeverLocksOutAndNeverReachesTheOtherSet) {
    const VaultPaths p = paths();
    // inVault decides who must notice: a flip in the vault has to be told by signing in and
    // reading, one in the backup only by verify or a restore. isCheckFile decides whether the rest
    // of the set can still be judged.
    const struct Target {
        std::string path;
        bool inVault;
        bool isCheckFile;
    } targets[] = {
        {p.credentials(), true, false},     {p.keyList(), true, false},
        {p.entries(), true, false},         {p.checkFile(), true, true},
        {p.backupFiles()[0], false, false}, {p.backupFiles()[1], false, false},
        {p.backupFiles()[2], false, false}, {p.backupCheckFile(), false, true},
    };
    const struct Spot {
        const char* where;
        // Works the position out from the file's own bytes, since the files differ in length and
        // the key tag has to be searched for.
        std::function<std::size_t(const std::string&)> at;
        int bit;
        bool checkFileOnly;
    } spots[] = {
        {"first byte", [](const std::string&) { return std::size_t{0}; }, 0, false},
        {"middle byte", [](const std::string& b) { return b.size() / 2; }, 5, false},
        // A low bit near the end: a file changed so may still open, and only the check tells.
        {"last byte but one", [](const std::string& b) { return b.size() - 2; }, 0, false},
        {"last byte", [](const std::string& b) { return b.size() - 1; }, 7, false},
        // A tag of another master password's, on a check file otherwise whole.
        {"key tag", keyTagDigit, 0, true},
    };

    for (const Target& target : targets) {
        for (const Spot& spot : spots) {
            if (spot.checkFileOnly && !target.isCheckFile) {
                continue;
            }
            const std::string name = nameOf(target.path);
            SCOPED_TRACE(name + ", " + spot.where);
            // The round before ended with a restore, a backup or a copied file, so each round has
            // to start again from the snapshot.
            putBack(home.path(), start);
            flipBit(target.path, spot.at(fileBytes(target.path)), spot.bit);

            std::vector<std::string> said; // every notice and refusal, to name the file
            // Runs an operation and tells whether it threw. The sentence goes into said, so that
            // the check at the end of the round covers refusals as well as notices. An exception
            // of a type other than VaultError still counts as a refusal but fails the test.
            const auto refused = [&](const std::function<void()>& operation) {
                try {
                    operation();
                } catch (const std::exception& e) {
                    EXPECT_NE(dynamic_cast<const VaultError*>(&e), nullptr) << e.what();
                    said.emplace_back(e.what());
                    return true;
                }
                return false;
            };
            // Compares all files under the home folder before and after, so a refusal that comes
            // after a first write fails here.
            const auto refusedUnchanged = [&](const std::function<void()>& operation) {
                const Files before = filesUnder(home.path());
                EXPECT_TRUE(refused(operation));
                EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
            };

            // A wrong password must get the plain refusal even when a file is damaged, not an
            // exception about that file.
            EXPECT_NO_THROW(EXPECT_EQ(Vault::signIn(User, "not the master password").result,
                                      SignInResult::Refused));

            std::vector<std::string> notices;
            std::optional<Vault> vault;
            // The answer is not looked at, because both outcomes are allowed: a sign-in that
            // throws leaves vault empty, and the round then takes the way back by hand.
            refused([&] {
                SignInAttempt attempt = Vault::signIn(
                    User, Password, [&](const std::string& s) { notices.push_back(s); });
                EXPECT_NE(attempt.result, SignInResult::Refused) << "locked out";
                vault = std::move(attempt.vault);
            });
            if (vault) {
                // Reading the titles gives a damaged entries file its chance to be told, by a
                // notice or a refusal, when the sign-in itself passed.
                refused([&] { vault->titles(); });
            }
            // A set drops repeats, so the two sizes agree only when no sentence came twice.
            EXPECT_EQ(std::set<std::string>(notices.begin(), notices.end()).size(), notices.size())
                << "a sentence told twice";
            said.insert(said.end(), notices.begin(), notices.end());
            if (target.inVault) {
                EXPECT_FALSE(said.empty()) << "the flip was not told";
            } else {
                // A flip in the backup must neither stop the sign-in nor cause a notice. This has
                // to be an ASSERT, as the backup branch further down uses the vault without asking
                // again.
                ASSERT_TRUE(vault.has_value());
                EXPECT_EQ(said, std::vector<std::string>{}) << "a good vault was blamed";
            }

            // forKey needs no sign-in, so verify can also report in the rounds where the flip kept
            // the vault from opening.
            const VerifyReport report = Vault::forKey(key).verify();
            bool reported = false;
            // Pairs each set's report with whether the flip was made in that set. The other set
            // must be Ok throughout, whichever kind of file was hit.
            for (const auto& [set, flippedSet] : {std::pair{&report.vault, target.inVault},
                                                  std::pair{&report.backup, !target.inVault}}) {
                for (const FileReport& file : *set) {
                    if (file.path == target.path) {
                        reported = true;
                        EXPECT_EQ(file.state, FileState::Damaged);
                    } else if (flippedSet && target.isCheckFile) {
                        // Without its whole check file a set cannot be told good or bad.
                        EXPECT_EQ(file.state, FileState::Unchecked) << file.path;
                    } else {
                        // Covers the untouched set and, when a data file was hit, its neighbours
                        // too: the set's whole check file still vouches for those.
                        EXPECT_EQ(file.state, FileState::Ok) << file.path;
                    }
                }
            }
            EXPECT_TRUE(reported) << "verify does not list " << target.path;
            EXPECT_TRUE(report.damaged());
            EXPECT_FALSE(report.sentences.empty());
            said.insert(said.end(), report.sentences.begin(), report.sentences.end());

            if (target.inVault) {
                if (vault) {
                    refusedUnchanged([&] { vault->add({"refused", "", "pw", ""}); });
                    // A backup made now would carry the flipped bit over the good copy, which is
                    // the one source left for the repair.
                    refusedUnchanged([&] { vault->backup(); });
                    // The way back: the good backup, put in place.
                    EXPECT_FALSE(refused([&] { vault->restore(); }));
                } else {
                    // The sign-in's sentence names the backup's copy to put back by hand.
                    ASSERT_FALSE(said.empty());
                    // One index serves three lists: the vault file's name, the name of its backup
                    // copy and that copy's path. They must therefore keep the same order. The
                    // bound holds this branch to the three data files; a damaged check file has to
                    // let the sign-in through.
                    const std::size_t i = static_cast<std::size_t>(
                        std::find(files::Vault.begin(), files::Vault.end(), name) -
                        files::Vault.begin());
                    ASSERT_LT(i, 3u) << said.front();
                    EXPECT_NE(said.front().find("Copy " + std::string(files::Backup[i])),
                              std::string::npos)
                        << said.front();
                    writeFileAtomically(target.path, fileBytes(p.backupFiles()[i]));
                }
            } else {
                // The mirror of the vault's case: the damaged backup must not replace the good
                // vault. The new backup that follows writes the damaged set afresh.
                refusedUnchanged([&] { vault->restore(); });
                // The way back: a backup of the good vault.
                EXPECT_FALSE(refused([&] { vault->backup(); }));
            }

            // Takes in notices, refusals and the sentences of verify alike. Each must name the
            // flipped file before any other, even when it goes on to name the copy to use.
            for (const std::string& sentence : said) {
                EXPECT_EQ(subjectOf(sentence), name) << sentence;
            }
            std::vector<std::string> toldAfter;
            // A fresh sign-in shows that the repair holds on disk and not merely in the vault
            // object that made it.
            EXPECT_NO_THROW(signedIn(&toldAfter).titles());
            EXPECT_EQ(toldAfter, std::vector<std::string>{});
            expectAllOk(Vault::forKey(key).verify());
        }
    }
}

// The way back for a damaged vault file: its copy from the backup set, whose check file
// vouches for it though the vault's does not.
TEST_F(FileChecks, AnEntriesFileCopiedBackFromTheBackupPassesAndTheNextChangeChecksIt) {
    const VaultPaths p = paths();
    flipBit(p.entries(), fileBytes(p.entries()).size() / 2, 0);
    // Index 2 is the entries file. The copy replaces the flipped bytes whole and brings back the
    // state before the last change, so "since the backup" is missing from the titles below.
    writeFileAtomically(p.entries(), fileBytes(p.backupFiles()[2]));

    std::vector<std::string> told;
    Vault v = signedIn(&told);
    EXPECT_EQ(v.titles(), (std::vector<std::string>{"bank", "mail", "shop"}));
    expectAllOk(v.verify());
    ASSERT_TRUE(v.add({"after the copy", "", "pw", ""}).added());
    // Its bytes are new: only the vault's own check file can vouch for them.
    expectAllOk(v.verify());
    EXPECT_EQ(told, std::vector<std::string>{});
}

// A deleted check file and a vault made before check files look alike: either is said at
// sign-in, and nothing is changed or backed up until the user accepts the files; the
// specified functions, signed in by key alone, go on and make none.
TEST_F(FileChecks, AVaultWithoutCheckFileIsSaidAndChangesWaitForTheUsersWord) {
    const struct {
        const char* write;
        std::function<void(Vault&)> run;
    } writes[] = {
        {"add",
         [](Vault& v) {
             v.add({"new", "", "pw", ""});
         }},
        {"remove", [](Vault& v) { v.removeTitled("bank"); }},
        {"backup", [](Vault& v) { v.backup(); }},
        {"change of master password",
         [](Vault& v) { v.changeMasterPassword(Password, "another one 42", "another one 42"); }},
    };
    putBack(home.path(), start);
    fs::remove(paths().checkFile());
    std::vector<std::string> told;
    Vault v = signedIn(&told);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told.front().find("tollivar.check in " + paths().dataFolder() + " is missing"),
              std::string::npos)
        << told.front();
    EXPECT_EQ(v.titles().size(), 4u);
    const VerifyReport missing = v.verify();
    EXPECT_TRUE(missing.damaged());
    ASSERT_EQ(missing.vault.size(), 4u);
    EXPECT_EQ(missing.vault.front().path, paths().checkFile());
    EXPECT_EQ(missing.vault.front().state, FileState::Missing);
    for (const auto& w : writes) {
        SCOPED_TRACE(w.write);
        const Files before = filesUnder(home.path());
        try {
            w.run(v);
            ADD_FAILURE() << "not refused";
        } catch (const VaultError& e) {
            EXPECT_NE(std::string(e.what()).find("is missing"), std::string::npos) << e.what();
        }
        EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
    }

    Password_Read_Write::WriteEncrypt(paths().entries(), "by the specified append", key);
    EXPECT_FALSE(pathExists(paths().checkFile()));

    v.acceptFilesAsTheyAre();
    ASSERT_TRUE(v.add({"new", "", "pw", ""}).added());
    v.backup();
    expectAllOk(v.verify());
}

TEST_F(FileChecks, ABackupMadeUnderAnotherMasterPasswordIsNotRestored) {
    // Filled with the three backup files at 0 to 2 and their check file at 3. It is declared
    // outside the block because the other home folder is gone after it.
    std::vector<std::string> theirs;
    {
        tollivar::testing::TempHome other;
        ASSERT_TRUE(account::signUp("someone else", "other password", "other password"));
        Vault v = *Vault::signIn("someone else", "other password").vault;
        ASSERT_TRUE(v.add({"theirs", "", "pw", ""}).added());
        v.backup();
        for (const std::string& file : paths().backupFiles()) {
            theirs.push_back(fileBytes(file));
        }
        theirs.push_back(fileBytes(paths().backupCheckFile()));
    }
    // paths() follows the home folder in use, so the test's own must be chosen again before the
    // foreign files are written.
    home.use();
    for (std::size_t i = 0; i < 3; ++i) {
        writeFileAtomically(paths().backupFiles()[i], theirs[i]);
    }
    // With its own check file the foreign set is whole in itself. The refusal must therefore rest
    // on the master password it was made under, not on damage.
    writeFileAtomically(paths().backupCheckFile(), theirs[3]);

    Vault v = signedIn();
    const Files before = filesUnder(home.path());
    try {
        v.restore();
        ADD_FAILURE() << "restored";
    } catch (const VaultError& e) {
        EXPECT_NE(std::string(e.what()).find("was made under another master password"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
    EXPECT_EQ(signedIn().titles().size(), 4u);
}

// A sync tool delivering another computer's later state of the same vault: the entries file
// and the check file written with it, arriving together.
TEST_F(FileChecks, AnEntriesFileAndCheckFileOfALaterStatePass) {
    std::string laterEntries;
    std::string laterCheck;
    {
        tollivar::testing::TempHome elsewhere;
        for (const auto& [path, bytes] : start) {
            // Cutting off the length of the home path leaves the part from the slash on, so the
            // copy has the same layout under the other home folder.
            const std::string copy = elsewhere.path() + path.substr(home.path().size());
            fs::create_directories(fs::path(copy).parent_path());
            writeFileAtomically(copy, bytes);
        }
        // The copied files are the same account, so the usual sign-in works there. The add writes
        // the entries file and its check file together, and both are taken along.
        ASSERT_TRUE(signedIn().add({"added elsewhere", "", "pw", ""}).added());
        laterEntries = fileBytes(paths().entries());
        laterCheck = fileBytes(paths().checkFile());
    }
    home.use();
    // Both files are in place before the sign-in. The later entries file has bytes that the check
    // file from before the change does not know.
    writeFileAtomically(paths().entries(), laterEntries);
    writeFileAtomically(paths().checkFile(), laterCheck);

    std::vector<std::string> told;
    Vault v = signedIn(&told);
    // An add appends, so the entry from the other computer is the last title.
    EXPECT_EQ(v.titles().back(), "added elsewhere");
    expectAllOk(v.verify());
    EXPECT_EQ(told, std::vector<std::string>{});
}
