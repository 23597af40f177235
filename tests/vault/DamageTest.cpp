// One flipped bit, and no backup to go back to: the vault still opens with the right master
// password, every entry the flip did not hit is read, the ones it hit are named, and the
// repair keeps every entry that read.
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include "account/Account.h"
#include "cipher/Sealing.h"
#include "entries/Entry.h"
#include "formats/RecordLine.h"
#include "platform/FileIO.h"
#include "support/FileSnapshot.h"
#include "support/TempVault.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

using namespace tollivar;
using tollivar::testing::fileBytes;

namespace {

constexpr int EntryCount = 60;

class Damage : public tollivar::testing::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        for (int i = 0; i < EntryCount; ++i) {
            add({"entry " + std::to_string(i), "user " + std::to_string(i),
                 "pw" + std::to_string(i), "notes of entry " + std::to_string(i)});
        }
        for (const std::string& path : paths().vaultFiles()) {
            files.push_back(fileBytes(path));
        }
        checkFile = fileBytes(paths().checkFile());
        records = Vault::forKey(key).records();
    }

    void putBack() {
        for (std::size_t f = 0; f < files.size(); ++f) {
            writeFileAtomically(paths().vaultFiles()[f], files[f]);
        }
        writeFileAtomically(paths().checkFile(), checkFile);
        std::filesystem::remove_all(paths().dataFolder() + "/Damaged");
    }

    static VaultPaths paths() { return VaultPaths::current(); }

    std::vector<std::string> files;
    std::string checkFile;
    std::vector<std::string> records;
};

} // namespace

TEST_F(Damage, OneFlippedBitInAnyVaultFileLocksNoEntryOutThatItDidNotHit) {
    std::mt19937 draw(20270104);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string path = paths().vaultFiles()[f];
        std::vector<std::size_t> places{0, files[f].size() - 1};
        while (places.size() < 20) {
            places.push_back(
                std::uniform_int_distribution<std::size_t>(0, files[f].size() - 1)(draw));
        }
        for (const std::size_t at : places) {
            const int bit = std::uniform_int_distribution<int>(0, 7)(draw);
            SCOPED_TRACE(nameOf(path) + " byte " + std::to_string(at) + " bit " +
                         std::to_string(bit));
            std::string flipped = files[f];
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            writeFileAtomically(path, flipped);

            std::vector<std::string> told;
            SignInAttempt attempt =
                Vault::signIn(User, Password, [&](const std::string& s) { told.push_back(s); });
            ASSERT_EQ(attempt.result, SignInResult::SignedIn) << "locked out";
            const std::vector<std::string> read = attempt.vault->records();
            EXPECT_FALSE(told.empty()) << "the flip was not told";
            // Every record read is one stored (a flip inside a record's text may still open
            // to other symbols, which only the file's check tells), and few are lost.
            std::size_t kept = 0;
            for (const std::string& record : read) {
                kept += std::count(records.begin(), records.end(), record) > 0 ? 1 : 0;
            }
            EXPECT_GE(kept + 1, read.size());
            const std::size_t lost = records.size() - read.size();
            // A record, two where a line break flipped, or those of one key-list setting of
            // fifty, drawn for each record: a fifth of them is far beyond what a draw gives.
            EXPECT_LE(lost, f == 1 ? std::size_t{EntryCount / 5} : std::size_t{2});
            if (lost > 0) {
                const bool named = std::any_of(told.begin(), told.end(), [](const std::string& s) {
                    return s.find("cannot be read") != std::string::npos;
                });
                EXPECT_TRUE(named) << told.front();
            }

            // The repair sets the damaged files aside and keeps every entry that read.
            const RepairReport repaired = attempt.vault->repair(Password);
            EXPECT_EQ(repaired.kept, read.size());
            EXPECT_EQ(fileBytes(repaired.setAside + "/" + nameOf(path)), flipped);
            std::vector<std::string> toldAfter;
            SignInAttempt again = Vault::signIn(
                User, Password, [&](const std::string& s) { toldAfter.push_back(s); });
            ASSERT_EQ(again.result, SignInResult::SignedIn);
            EXPECT_EQ(again.vault->records(), read);
            EXPECT_EQ(toldAfter, std::vector<std::string>{});
            EXPECT_FALSE(again.vault->verify().damaged());
            putBack();
        }
    }
}

// A flipped bit may make a line break of a symbol ('*' is one bit from it) or another symbol
// of a line break: the key list is still cut where its settings stand, and only the entries
// of one setting are lost.
TEST_F(Damage, ALineBreakMadeOrUnmadeInTheKeyListSpoilsOneSetting) {
    const std::string path = paths().keyList();
    const std::string opened = UnsealText(key, files[1]);
    const std::size_t star = opened.find('*');
    ASSERT_NE(star, std::string::npos);
    for (const auto& [at, bit] : {std::pair{star, 5}, std::pair{opened.find('\n'), 0}}) {
        SCOPED_TRACE(at);
        std::string flipped = files[1];
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
        writeFileAtomically(path, flipped);
        SignInAttempt attempt = Vault::signIn(User, Password);
        ASSERT_EQ(attempt.result, SignInResult::SignedIn);
        EXPECT_GE(attempt.vault->records().size(), records.size() - EntryCount / 5);
        writeFileAtomically(path, files[1]);
    }
}

// A flip that leaves a record opening to other symbols is found by the file's check, and its
// pieces tell where: the entries near it are named, the others are as written.
TEST(DamagePieces, AChangedRecordIsPlacedByThePiecesOfTheCheck) {
    tollivar::testing::TempHome home;
    const char* user = "test user";
    const char* password = "master password";
    ASSERT_TRUE(account::signUp(user, password, password));
    const Key key = DeriveKey(password);
    std::vector<std::string> records;
    for (int i = 0; i < 300; ++i) {
        records.push_back(
            joinFields({"entry " + std::to_string(i), "user", "pw", std::string(200, 'n')}));
    }
    Vault::forKey(key).appendRecordsAsTheyAre(records);
    const std::string entries = VaultPaths::current().entries();
    std::vector<std::string> lines = tollivar::testing::sealedLines(entries, key);
    ASSERT_EQ(lines.size(), 300u);
    // A symbol of the notes of entry 200 (number 201), turned into another symbol.
    std::string& line = lines[200];
    const std::size_t at = line.size() - RecordLineOverhead - 20;
    line[at] = line[at] == 'a' ? 'b' : 'a';
    std::string text; // written as an outside change is, its check file left as it was
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? "\n" : "") + lines[i];
    }
    writeFileAtomically(entries, SealText(key, text));

    std::vector<std::string> told;
    SignInAttempt attempt =
        Vault::signIn(user, password, [&](const std::string& s) { told.push_back(s); });
    ASSERT_EQ(attempt.result, SignInResult::SignedIn);
    EXPECT_EQ(attempt.vault->records().size(), 300u);
    const auto placed = std::find_if(told.begin(), told.end(), [](const std::string& s) {
        return s.find("the file fails its check where") != std::string::npos;
    });
    ASSERT_NE(placed, told.end()) << (told.empty() ? std::string("nothing told") : told.front());
    // Entry 201 is in the fourth piece of 64 KiB, with some 75 others; entry 1 is not.
    EXPECT_EQ(placed->find("Entries 1,"), std::string::npos) << *placed;
    const std::size_t more = placed->find(" more (");
    ASSERT_NE(more, std::string::npos) << *placed;
    const std::size_t count = 10 + std::stoul(placed->substr(placed->rfind(" and ", more) + 5));
    EXPECT_LT(count, 120u) << *placed;
    const std::size_t first = std::stoul(placed->substr(placed->find("Entries ") + 8));
    EXPECT_LE(first, 201u);
    EXPECT_GE(first + count, 201u);
    // The same entries are marked where they are shown.
    std::vector<std::size_t> unverified;
    EXPECT_EQ(attempt.vault->titles(&unverified).size(), 300u);
    EXPECT_EQ(unverified.size(), count);
    EXPECT_NE(std::find(unverified.begin(), unverified.end(), 200u), unverified.end());
    EXPECT_EQ(std::find(unverified.begin(), unverified.end(), 0u), unverified.end());
}
