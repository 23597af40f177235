// Files the program wrote, opened by hand: what another program following the same format
// would find in them.
#include "cipher/Alphabet.h"
#include "modules/Password_Read_Write.h"
#include "modules/Sharing.h"
#include "support/CurrentVaultRecords.h"
#include "support/EnigmaFixtures.h"
#include "support/OpenedByHand.h"
#include "support/TempVault.h"
#include "vault/VaultPaths.h"

#include <algorithm>
#include <array>

using namespace tollivar;
using namespace Password_Read_Write;
namespace byHand = tollivar::testing::byHand;
using tollivar::testing::data1;
using tollivar::testing::data3;
using tollivar::testing::fileBytes;
using tollivar::testing::randomAlphabetText;

namespace {

// Two sorted strings are equal only if they hold the same symbols the same number of times, which
// is how a permutation of the alphabet is recognised below.
std::string sorted(std::string_view text) {
    std::string s(text);
    std::sort(s.begin(), s.end());
    return s;
}

// Seven pieces of 48, 48, 96, 96, 96, 48 and 48 symbols: the plugboard halves together, each
// rotor, and the reflector halves together a permutation of the alphabet.
bool generatedForm(std::string_view setting) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t at = setting.find(byHand::FieldSeparator, start);
        // For the last piece at is npos, and npos - start is a count so large that substr stops at
        // the end of the text.
        pieces.push_back(setting.substr(start, at - start));
        if (at == std::string_view::npos) {
            break;
        }
        start = at + byHand::FieldSeparator.size();
    }
    const std::string alphabet = sorted(tollivar::AlphabetSymbols);
    // The count is checked before any piece is indexed, so a setting with too few separators gives
    // false. Only one piece of each pair needs its length checked: with pieces[0] at 48, the two
    // together being the 96 symbols leaves 48 for pieces[1].
    return setting.size() == byHand::SettingLength && pieces.size() == 7 &&
           pieces[0].size() == 48 && pieces[5].size() == 48 &&
           sorted(std::string(pieces[0]) + std::string(pieces[1])) == alphabet &&
           sorted(pieces[2]) == alphabet && sorted(pieces[3]) == alphabet &&
           sorted(pieces[4]) == alphabet &&
           sorted(std::string(pieces[5]) + std::string(pieces[6])) == alphabet;
}

} // namespace

class StoredFormat : public tollivar::testing::VaultTest {};

TEST_F(StoredFormat, RecordAndShareFilesOpenByHandWithEveryFieldInItsPlace) {
    const FieldList github{"github", "octo", "pw one", "work"};
    // The empty fields have to keep their places; a dropped one would show when the texts are
    // compared.
    const FieldList mail{"mail", "", "pw two", ""};
    const FieldList bank{"bank", "teller", "pw three", "savings"};
    const FieldList movedMail{"mail", "me", "pw four", "moved"};
    add(github);
    add(mail);
    add(bank);
    // The entries file as the appends left it, before an edit rewrites it whole.
    const std::string appended = home.path() + "/appended.dat";
    writeFileAtomically(appended, fileBytes(data3()));
    ASSERT_EQ(EditPassword(mail, movedMail, key), EditOutcome::Edited);
    const std::string common = "common secret 12";
    // The titles are asked for in another order than they are stored in, and one recipient is
    // empty; the share file must keep the order asked for and the empty name.
    ShareSelected({"bob user", "", "carol"}, common, {"bank", "github"}, key);

    struct Case {
        const char* name;
        std::string path;
        std::string password;
        bool share;
        std::vector<FieldList> records; // for a share file, its entries
        std::vector<std::string> recipients;
    };
    // The credentials record and the entries files open under the vault's password, the share file
    // under the common secret. An edit keeps the entry's place, so movedMail stands second.
    const Case cases[] = {
        {"credentials record", data1(), Password, false, {{User, Password}}, {}},
        {"entries file as appended", appended, Password, false, {github, mail, bank}, {}},
        {"entries file rewritten by an edit",
         data3(),
         Password,
         false,
         {github, movedMail, bank},
         {}},
        {"share file",
         exchangeFolder() + "/Export/ShareFile.dat",
         common,
         true,
         {bank, github},
         {"bob user", "", "carol"}},
    };
    // Records name a setting in this list by their key letter, whereas share lines are opened
    // without it.
    const std::vector<std::string> keys = byHand::keyList(DeriveKey(Password));
    ASSERT_EQ(keys.size(), 50u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected;
        for (const FieldList& fields : c.records) {
            expected.push_back(byHand::joinFields(fields));
        }
        std::vector<std::string> texts, recipients;
        // An exception becomes a failure of this case alone, and the comparison after it shows how
        // far the opening got.
        try {
            const std::string text = byHand::unsealFile(DeriveKey(c.password), c.path);
            if (c.share) {
                const byHand::Share share = byHand::openShare(text);
                for (const byHand::ShareLine& line : share.entries) {
                    EXPECT_TRUE(generatedForm(line.setting));
                    texts.push_back(line.text);
                }
                for (const byHand::ShareLine& line : share.recipients) {
                    EXPECT_TRUE(generatedForm(line.setting));
                    recipients.push_back(line.text);
                }
            } else {
                for (const std::string& line : byHand::lines(text)) {
                    const byHand::Record record = byHand::openRecord(line, keys);
                    EXPECT_TRUE(generatedForm(record.setting));
                    texts.push_back(record.text);
                }
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "does not open by hand: " << e.what();
        }
        EXPECT_EQ(texts, expected);
        // Record files expect no recipients, so for them this compares two empty lists.
        EXPECT_EQ(recipients, c.recipients);
    }
}

// From its 32nd use within one operation a key list setting works through its folded
// table, so a vault of more than about 1,600 entries is mostly written and read that way.
TEST_F(StoredFormat, AVaultOfThousandsOfEntriesOpensRecordByRecordStepByStep) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 3000; ++i) {
        texts.push_back(randomAlphabetText(i % 250));
    }
    rewriteRecords(data3(), texts, key);

    const std::vector<std::string> keys = byHand::keyList(key);
    const std::vector<std::string> lines = byHand::lines(byHand::unsealFile(key, data3()));
    ASSERT_EQ(lines.size(), texts.size());
    std::array<int, 50> uses{};
    int folded = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const byHand::Record record = byHand::openRecord(lines[i], keys);
        ASSERT_EQ(record.text, texts[i]) << "record " << i + 1;
        // Counts, per key number and in file order, the records at or past the 32nd use. 3,000
        // records over 50 settings make about 60 uses each, of which some 29 count, so about 1,450
        // in all, well above the 1,000 asked for below.
        folded += ++uses.at(static_cast<std::size_t>(record.keyNumber)) >= 32;
    }
    EXPECT_GT(folded, 1000) << "too few records went through folded tables to show anything";
    // The readers fold the same way.
    EXPECT_EQ(ReadDecrypt(data3(), key), texts);
    // A text without a field separator is all title, so the titles are the whole texts.
    EXPECT_EQ(GetAllPasswordTitles(key), texts);
}
