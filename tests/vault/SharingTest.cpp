/*
 * Passes share files from one account to another and checks what arrives, what is refused and what
 * stays untouched. Alice's entries are exported, the file's bytes are copied into bob's import
 * folder, and Import adds them to his entries file. Both accounts live in one process, each with a
 * temporary home folder, and the paths follow whichever home was put in use last, so each step
 * must first switch to the right one. Import has three outcomes: true for a named recipient, false
 * for a file meant for others, and an exception for one that cannot be read. Damaged files are
 * made by editing the unsealed text and sealing it again.
 */
#include "modules/Sharing.h"
#include "cipher/EnigmaSetting.h"
#include "formats/ShareFile.h"
#include "modules/EnigmaModule.h"
#include "modules/Password_Read_Write.h"
#include "platform/Errors.h"
#include "support/EnigmaFixtures.h"
#include "support/EnigmaStepwise.h"
#include "support/Faults.h"
#include "support/OpenedByHand.h"
#include "support/ScriptedRandom.h"
#include "support/ShareTexts.h"
#include "support/TempVault.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include <filesystem>
#include <set>

using namespace tollivar;
using namespace Password_Read_Write;
namespace byHand = tollivar::testing::byHand;
using tollivar::testing::data3;
using tollivar::testing::EnigmaMachineStepwise;
using tollivar::testing::fileBytes;
using tollivar::testing::ScopedWriteFault;
using tollivar::testing::TempHome;

namespace {

// Seals the share file and is known to both sides; each account's entries stay under the key of
// its own master password.
constexpr const char* Common = "common secret 12";

// An account with its home folder and key. It shares its name with the program's class, so the
// tests write tollivar::Vault in full when they mean that one.
struct Vault {
    std::string user;
    std::string password;
    TempHome home;
    Key key;

    // The sign-up writes into the home in use, so the switch comes first. The new account's home
    // stays in use afterwards.
    Vault(std::string u, std::string p) : user(std::move(u)), password(std::move(p)) {
        home.use();
        EXPECT_TRUE(account::signUp(user, password, password));
        key = DeriveKey(password);
    }

    // Appends through the module rather than tollivar::Vault, and leaves this home in use, which
    // matters to whatever the test does next.
    void add(const FieldList& entry) {
        home.use();
        WriteEncrypt(data3(), joinFields(entry), key);
    }

    // Gives the entries in file order, so tests can check order as well as content. It also leaves
    // this home in use.
    std::vector<FieldList> entries() {
        home.use();
        std::vector<FieldList> all;
        for (const std::string& record : ReadDecrypt(data3(), key)) {
            all.push_back(splitFields(record));
        }
        return all;
    }

    // These two paths do not switch homes: call home.use() before asking for either, or the path
    // is in the other account's folder.
    std::string exportPath() const { return exchangeFolder() + "/Export/ShareFile.dat"; }
    std::string importPath() const { return exchangeFolder() + "/Import/ShareFile.dat"; }
};

class Sharing : public ::testing::Test {
protected:
    // This order is the file order that ShareAll is expected to keep. Alice's home is in use when
    // it ends.
    void SetUp() override {
        alice.add(github);
        alice.add(mail);
        alice.add(bank);
    }

    // Hands alice's last share file to bob, as a person would.
    void handOver() {
        // The bytes are read before the switch, since afterwards the exchange folder is bob's. His
        // home stays in use, so an Import or data3() straight after this works on his vault.
        alice.home.use();
        const std::string bytes = fileBytes(alice.exportPath());
        bob.home.use();
        writeFileAtomically(bob.importPath(), bytes);
    }

    // Writes a share file for bob made of this text, sealed under the common password.
    void giveBob(std::string_view text) {
        // Sealing with the right key lets Import get as far as the text, so a failure comes from
        // the text itself and not from the unsealing.
        bob.home.use();
        writeFileAtomically(bob.importPath(), SealText(DeriveKey(Common), text));
    }

    // The fields are title, user name, password and notes, in that order.
    const FieldList github{"github", "octo", "pw1", "work"};
    const FieldList mail{"mail", "me", "pw2", ""};
    const FieldList bank{"bank", "", "pw3", "savings"};
    // Bob is built last, so his home is the one in use until SetUp adds alice's entries.
    Vault alice{"alice user", "alice master password"};
    Vault bob{"bob user", "bob master password"};
};

} // namespace

TEST_F(Sharing, ChosenEntriesReachAnotherVaultInTheOrderAsked) {
    alice.home.use();
    // The titles are asked for in another order than the file's, where github comes before bank;
    // the import must follow the request.
    ShareSelected({"bob user", "carol user"}, Common, {"bank", "github"}, alice.key);
    handOver();
    EXPECT_TRUE(Import(Common, "bob user", bob.key));
    EXPECT_EQ(bob.entries(), (std::vector<FieldList>{bank, github}));
}

TEST_F(Sharing, ShareAllTakesEveryEntryInFileOrder) {
    alice.home.use();
    ShareAll({"bob user"}, Common, alice.key);
    handOver();
    EXPECT_TRUE(Import(Common, "bob user", bob.key));
    EXPECT_EQ(bob.entries(), (std::vector<FieldList>{github, mail, bank}));
}

TEST_F(Sharing, TheShareFileIsAsLongAsItsText) {
    // 13 characters of fields and three separators: a record text of 100 characters.
    alice.add({"abcde", "fg", "hijk", "lm"});
    alice.home.use();
    ShareSelected({"12345678", "123456789"}, Common, {"abcde"}, alice.key);
    // The entry line is 100 enciphered characters, a separator of 26 and a setting of 654, so 780.
    // The recipient lines are 8 + 680 = 688 and 9 + 680 = 689, with one line break between them,
    // and the block separator is 5: 780 + 5 + 688 + 1 + 689 = 2163. Sealing adds no bytes.
    EXPECT_EQ(fileBytes(alice.exportPath()).size(), 2163u);
}

TEST_F(Sharing, TitlesAreMatchedExactlyAndEveryRequestCounts) {
    alice.add({" mail", "spaced", "pw", ""});
    alice.home.use();
    // "GitHub" matches nothing, as alice's title is "github", and is dropped without an error. "
    // mail" with its blank is a title apart from "mail".
    ShareSelected({"bob user"}, Common, {"GitHub", "mail", "mail", " mail"}, alice.key);
    handOver();
    EXPECT_TRUE(Import(Common, "bob user", bob.key));
    // "mail" twice in the file: both added, since the titles present are taken once.
    EXPECT_EQ(bob.entries(), (std::vector<FieldList>{mail, mail, {" mail", "spaced", "pw", ""}}));
}

// The module shares what matches; the vault, as both front ends ask it, refuses titles no
// entry has before writing anything, and says how much it shared.
TEST_F(Sharing, TheVaultRefusesTitlesNoEntryHasAndCountsWhatItShares) {
    alice.home.use();
    tollivar::Vault vault = tollivar::Vault::forKey(alice.key);
    // The title that no entry has stands last in each list, since the message is checked against
    // asked.back(). In the last list "mail" does exist, and the request is still refused as a
    // whole.
    for (const std::vector<std::string>& asked :
         std::vector<std::vector<std::string>>{{"nosuch"}, {"GitHub"}, {"mail", "GitHub"}}) {
        try {
            vault.shareChosen({"bob user"}, Common, asked);
            FAIL() << "accepted " << asked.back();
        } catch (const VaultError& e) {
            EXPECT_NE(std::string(e.what()).find("no entry is titled " + asked.back()),
                      std::string::npos)
                << e.what();
        }
        // Nothing has been shared before in this test, so a file here could only come from a
        // refused request.
        EXPECT_FALSE(std::filesystem::exists(alice.exportPath()));
    }
    const ShareResult chosen =
        vault.shareChosen({"bob user", "carol user"}, Common, {"mail", "github", "mail"});
    // Requests are counted, not distinct entries: "mail" asked for twice counts twice.
    EXPECT_EQ(chosen.entries, 3u);
    EXPECT_EQ(chosen.recipients, 2u);
    const ShareResult all = vault.shareAll({"bob user"}, Common);
    EXPECT_EQ(all.entries, 3u);
    EXPECT_EQ(all.recipients, 1u);
}

TEST_F(Sharing, EveryShareLineHasASettingOfItsOwn) {
    alice.home.use();
    std::vector<std::string> sealed;
    std::set<std::string> settings;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The same entry and the same name are each asked for twice, so only the settings can tell
        // the two lines of a block apart.
        ShareSelected({"bob user", "bob user"}, Common, {"mail", "mail"}, alice.key);
        sealed.push_back(fileBytes(alice.exportPath()));
        const byHand::Share opened =
            byHand::openShare(byHand::unseal(DeriveKey(Common), sealed.back()));
        ASSERT_EQ(opened.entries.size(), 2u);
        ASSERT_EQ(opened.recipients.size(), 2u);
        EXPECT_EQ(opened.entries[0].text, joinFields(mail));
        EXPECT_EQ(opened.recipients[0].text, "bob user");
        for (const auto& lines : {opened.entries, opened.recipients}) {
            EXPECT_EQ(lines[0].text, lines[1].text);
            EXPECT_NE(lines[0].setting, lines[1].setting);
            for (const byHand::ShareLine& line : lines) {
                settings.insert(line.setting);
            }
        }
    }
    EXPECT_NE(sealed[0], sealed[1]);
    // Two rounds of two entry lines and two recipient lines make eight settings, and none may
    // repeat, within a file or between files.
    EXPECT_EQ(settings.size(), 8u);
}

// Enough entries for the lines to be shared among the cores, whole or in pieces: the text
// must be the one a line at a time would give, the settings drawn in line order.
TEST(ShareText, ALargeShareIsTheTextOfOneLineAtATimeFromTheSameDraws) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < 600; ++i) {
        // Lengths run from 200 to 699 and then start again at 200, 249,700 characters in all, so
        // the lines are uneven work to divide.
        entries.push_back(tollivar::testing::randomAlphabetText(200 + i % 500));
    }
    const std::vector<std::string> recipients = {"bob user", "carol"};
    // The reference text: one setting drawn for each line, in line order, and the line enciphered
    // by the stepwise machine. The line break goes between lines, so a block neither starts nor
    // ends with one.
    auto block = [](const std::vector<std::string>& plains) {
        std::string text;
        for (std::size_t i = 0; i < plains.size(); ++i) {
            const std::string setting = settingText(drawSetting());
            if (i > 0) {
                text += '\n';
            }
            text += EnigmaMachineStepwise(plains[i], setting);
            text += share::ShareSeparator;
            text += setting;
        }
        return text;
    };
    std::string expected;
    {
        // The inner scope ends this script of draws before the loop starts its own. Entries are
        // drawn before recipients, and emitShareText must keep to that order.
        const tollivar::testing::ScriptedRandom once(3);
        expected = block(entries);
        expected += share::BlockSeparator;
        expected += block(recipients);
    }
    // The piece size may change how the text is handed over, but not the text. SIZE_MAX is a limit
    // the text cannot reach.
    for (const std::size_t pieceSize : {std::size_t{5000}, std::size_t{100000}, SIZE_MAX}) {
        SCOPED_TRACE(pieceSize);
        // Made anew for each size with the same seed, so each run starts from the first draw
        // again.
        const tollivar::testing::ScriptedRandom again(3);
        std::string text;
        share::emitShareText(entries, recipients, pieceSize,
                             [&](std::string& piece) { text += piece; });
        EXPECT_EQ(text, expected);
    }
}

TEST_F(Sharing, OnlyANamedRecipientExactlyAsTypedMayImport) {
    alice.home.use();
    ShareAll({"bob user", " bob user", "Bob User"}, Common, alice.key);
    handOver();
    const std::string before = fileBytes(data3());
    // These differ from the names in the file only by a trailing blank or by letter case, or are
    // not in it at all. Names are compared as typed, without trimming or folding.
    for (const char* stranger : {"bob user ", "BOB USER", "carol user", ""}) {
        EXPECT_FALSE(Import(Common, stranger, bob.key)) << stranger;
        EXPECT_EQ(fileBytes(data3()), before);
    }
    EXPECT_TRUE(Import(Common, "Bob User", bob.key));
}

TEST_F(Sharing, AWrongCommonPasswordFailsAndChangesNothing) {
    alice.home.use();
    ShareAll({"bob user"}, Common, alice.key);
    handOver();
    const std::string before = fileBytes(data3());
    // A wrong password must throw, not return false, because false says that the file was read and
    // names someone else.
    EXPECT_THROW(Import("common secret 13", "bob user", bob.key), Error);
    EXPECT_THROW(Import("", "bob user", bob.key), Error);
    EXPECT_EQ(fileBytes(data3()), before);
}

TEST_F(Sharing, AShareOfNothingImportsAsNothing) {
    alice.home.use();
    ShareSelected({"bob user"}, Common, {"no such title"}, alice.key);
    const std::string text = UnsealText(DeriveKey(Common), fileBytes(alice.exportPath()));
    // With no entry matched the entries block is empty, so the text opens with the five line
    // breaks of the block separator.
    EXPECT_EQ(text.substr(0, 5), "\n\n\n\n\n");
    handOver();
    const std::string before = fileBytes(data3());
    EXPECT_TRUE(Import(Common, "bob user", bob.key));
    // The recipients are checked even when there is nothing to add.
    EXPECT_FALSE(Import(Common, "someone else", bob.key));
    EXPECT_EQ(fileBytes(data3()), before);
}

TEST_F(Sharing, PresentTitlesAreSkippedAndCaseVariantsAdded) {
    bob.add({"github", "bob's own", "mine", ""});
    alice.add({"GitHub", "upper", "pw", ""});
    alice.home.use();
    ShareAll({"bob user"}, Common, alice.key);
    handOver();
    EXPECT_TRUE(Import(Common, "bob user", bob.key));
    const std::vector<FieldList> once = bob.entries();
    // Bob's own github stays as it was and alice's is skipped. "GitHub" is another title to
    // Import, which compares letter case, and the new entries follow in the order of the share
    // file.
    EXPECT_EQ(once,
              (std::vector<FieldList>{
                  {"github", "bob's own", "mine", ""}, mail, bank, {"GitHub", "upper", "pw", ""}}));
    bob.home.use();
    // The first import left the share file in place. Now each of its titles is present, so nothing
    // is added and the result is still true.
    EXPECT_TRUE(Import(Common, "bob user", bob.key));
    EXPECT_EQ(bob.entries(), once);
}

TEST_F(Sharing, AnEmptyRecipientNameIsALineOfSeparatorAndSetting) {
    alice.home.use();
    ShareSelected({""}, Common, {}, alice.key);
    const std::string text = UnsealText(DeriveKey(Common), fileBytes(alice.exportPath()));
    // The five line breaks of the block separator, then a recipient line of 0 + 26 + 654 = 680
    // characters.
    EXPECT_EQ(text.size(), 5u + 680u);
    EXPECT_EQ(text.substr(5, 26), share::ShareSeparator);
}

TEST_F(Sharing, ARecipientNameThatCannotBeEncipheredIsNamedAndNothingIsWritten) {
    alice.home.use();
    // A good share comes first so that there is an old file to compare with after the refusal.
    ShareAll({"bob user"}, Common, alice.key);
    const std::string before = fileBytes(alice.exportPath());
    try {
        // The valid name stands first, so the refusal comes after one recipient that could be
        // enciphered. The message must hold both bytes of the letter, C3 BC in UTF-8.
        ShareAll({"bob user", "j\xC3\xBCrgen"}, Common, alice.key);
        FAIL() << "accepted";
    } catch (const VaultError& e) {
        EXPECT_NE(std::string(e.what()).find("\xC3\xBC"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fileBytes(alice.exportPath()), before);
}

TEST_F(Sharing, AFailedShareWriteKeepsTheOldFileAndAMissingExportFolderIsSaid) {
    alice.home.use();
    ShareAll({"bob user"}, Common, alice.key);
    const std::string before = fileBytes(alice.exportPath());
    {
        // Fails the commit step of every write while in scope. The scope closes before the folder
        // is removed, so the second exception comes from the missing folder alone.
        ScopedWriteFault fault(
            [](const std::string&, WriteStep step) { return step == WriteStep::Commit; });
        EXPECT_THROW(ShareAll({"carol user"}, Common, alice.key), VaultError);
    }
    EXPECT_EQ(fileBytes(alice.exportPath()), before);
    std::filesystem::remove_all(exchangeFolder() + "/Export");
    EXPECT_THROW(ShareAll({"bob user"}, Common, alice.key), VaultError);
}

TEST_F(Sharing, AFailedImportWriteAddsNothing) {
    alice.home.use();
    ShareAll({"bob user"}, Common, alice.key);
    handOver();
    const std::string before = fileBytes(data3());
    // Set only after handOver, which writes a file itself and must succeed.
    ScopedWriteFault fault(
        [](const std::string&, WriteStep step) { return step == WriteStep::Commit; });
    EXPECT_THROW(Import(Common, "bob user", bob.key), VaultError);
    EXPECT_EQ(fileBytes(data3()), before);
}

// The interface answers a failed import and a file for someone else with different
// dialogs, so each row says which of the two it is.
TEST_F(Sharing, DamagedShareFilesFailAndAFileForOthersIsRefusedTouchingNothing) {
    alice.home.use();
    ShareSelected({"carol user"}, Common, {"github"}, alice.key);
    // Taken out before the next share, which overwrites the export file.
    const std::string forCarol = UnsealText(DeriveKey(Common), fileBytes(alice.exportPath()));
    ShareSelected({"bob user"}, Common, {"github"}, alice.key);
    const std::string good = UnsealText(DeriveKey(Common), fileBytes(alice.exportPath()));
    // The first run of five line breaks parts the entries from the recipients; the 5 added below
    // steps over it.
    const std::size_t blocks = good.find(share::BlockSeparator);
    const std::string entryLine = good.substr(0, blocks);
    const std::string recipientLine = good.substr(blocks + 5);
    const std::string sep(share::ShareSeparator);
    // A setting cut short fails only where the text looks up a symbol the cut took away; a
    // short name may miss both and read as under the whole setting. This text has every
    // symbol at every offset, so it cannot miss.
    const std::string cutSetting =
        tollivar::testing::everySymbolAtEveryOffset() + sep +
        EnigmaModule::One_Setting_Generator().substr(0, SettingLength - 1);
    enum class Outcome { Fails, NotARecipient };
    struct Case {
        const char* name;
        std::string text;
        Outcome outcome;
    };
    // Two rows put damage after bob's own name: finding him does not end the check of the
    // recipient lines. In "entries line cut short" the 700 characters removed are the setting
    // (654), the separator (26) and the last 20 of the enciphered record, so that line has no
    // separator left.
    const Case cases[] = {
        {"empty", "", Outcome::Fails},
        {"no block separator", entryLine + "\n" + recipientLine, Outcome::Fails},
        {"both blocks empty", "\n\n\n\n\n", Outcome::Fails},
        {"recipient line without separator", entryLine + "\n\n\n\n\nbob user", Outcome::Fails},
        {"own name, then a line without separator", good + "\nbob user", Outcome::Fails},
        {"recipient setting cut short to 653 characters", entryLine + "\n\n\n\n\n" + cutSetting,
         Outcome::Fails},
        {"own name, then a setting cut short", good + "\n" + cutSetting, Outcome::Fails},
        {"entries line without separator", "garbage\n\n\n\n\n" + recipientLine, Outcome::Fails},
        {"recipient setting of one piece", entryLine + "\n\n\n\n\nabc" + sep + "xyz",
         Outcome::Fails},
        {"setting with a line break's neighbour",
         entryLine + "\n\n\n\n\nabc" + sep + recipientLine.substr(recipientLine.size() - 654, 300),
         Outcome::Fails},
        {"enciphered name outside the alphabet", entryLine + "\n\n\n\n\n\x7F" + recipientLine,
         Outcome::Fails},
        {"entries line cut short",
         entryLine.substr(0, entryLine.size() - 700) + "\n\n\n\n\n" + recipientLine,
         Outcome::Fails},
        {"well formed, for someone else", forCarol, Outcome::NotARecipient},
    };
    bob.home.use();
    const std::string before = fileBytes(data3());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        giveBob(c.text);
        if (c.outcome == Outcome::Fails) {
            EXPECT_THROW(Import(Common, "bob user", bob.key), Error);
        } else {
            EXPECT_FALSE(Import(Common, "bob user", bob.key));
        }
        EXPECT_EQ(fileBytes(data3()), before);
    }
    // Bytes that were never sealed by anyone.
    std::string noise(4096, '\0');
    // Computed rather than drawn, so the bytes are the same in each run and a failure can be
    // repeated.
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    // Written directly, because giveBob would seal it.
    writeFileAtomically(bob.importPath(), noise);
    EXPECT_THROW(Import(Common, "bob user", bob.key), Error);
    std::filesystem::remove(bob.importPath());
    EXPECT_THROW(Import(Common, "bob user", bob.key), VaultError);
    EXPECT_EQ(fileBytes(data3()), before);
}

// Every entry the program stores has four fields, and only notes hold U+001F, for their line
// breaks. A share file with an entry of other fields is damaged and refused whole; an entry
// with U+001F elsewhere is left out and named, the others imported.
TEST_F(Sharing, AnEntryTheVaultCouldNotStoreAsItIsStaysOut) {
    auto entry = [](const FieldList& fields) { return joinFields(fields); };
    const std::string good = entry({"good", "me", "pw", "line one\x1Fline two"});
    // Bob's vault carries over from row to row. The three damaged rows leave it empty, the fourth
    // row adds "good", and the last two find that title present and add nothing, yet still name
    // the entry left out.
    const struct {
        const char* what;
        std::string odd;
        bool damaged;
        std::vector<std::string> leftOut;
    } cases[] = {
        {"one field", "alone", true, {}},
        {"two fields", entry({"two", "fields"}), true, {}},
        {"six fields", entry({"six", "u", "p", "n", "five", "six"}), true, {}},
        {"U+001F in the title", entry({"bad\x1Ftitle", "u", "p", ""}), false, {"bad\x1Ftitle"}},
        {"U+001F in the user name",
         entry({"user",
                "a\x1F"
                "b",
                "p", ""}),
         false,
         {"user"}},
        {"U+001F in the password", entry({"password", "u", "p\x1Fq", ""}), false, {"password"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bob.home.use();
        ReadDecrypt(data3(), bob.key); // the vault opens
        const std::vector<FieldList> before = bob.entries();
        // Builds the text straight from record strings, so it can hold entries that the vault
        // would not store.
        giveBob(share::buildShareText({good, c.odd}, {"bob user"}));
        tollivar::Vault vault = *tollivar::Vault::signIn(bob.user, bob.password).vault;
        if (c.damaged) {
            try {
                (void)vault.importShare(Common, "bob user");
                // Records the failure and lets the remaining rows run, where FAIL would end the
                // test.
                ADD_FAILURE() << "imported";
            } catch (const VaultError& e) {
                EXPECT_NE(std::string(e.what()).find("not four"), std::string::npos) << e.what();
            }
            EXPECT_EQ(bob.entries(), before);
            continue;
        }
        const tollivar::ImportResult result = vault.importShare(Common, "bob user");
        EXPECT_EQ(result.added, before.empty() ? 1u : 0u); // "good" once, then a title taken
        EXPECT_EQ(result.unstorable, c.leftOut);
        const std::vector<FieldList> after = bob.entries();
        for (const FieldList& fields : after) {
            EXPECT_EQ(fields.size(), 4u);
            // Stops before the notes, the fourth field, where "good" rightly holds a U+001F.
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(fields[i].find('\x1F'), std::string::npos) << fields[i];
            }
        }
    }
}
