/*
 * Checks a file of encrypted records, one record to a line, by reading, appending to and rewriting
 * it. The tests look at three levels: the raw bytes on disk, the sealed lines under the file's own
 * encryption, and the texts that those lines open to. Where sealing draws random settings, a
 * script with the same seed can be run twice, so that two ways of writing give bytes that compare.
 * Damage is done to the sealed lines, which are then written back under the right key, so that it
 * is the record checks that have to notice it.
 */
#include "formats/RecordFile.h"
#include "cipher/EnigmaSetting.h"
#include "modules/Password_Read_Write.h"
#include "platform/Errors.h"
#include "support/CurrentVaultRecords.h"
#include "support/EnigmaFixtures.h"
#include "support/EnigmaStepwise.h"
#include "support/Faults.h"
#include "support/OpenedByHand.h"
#include "support/ScriptedRandom.h"
#include "support/TempVault.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include <algorithm>
#include <filesystem>

using namespace tollivar;
using namespace Password_Read_Write;
using tollivar::testing::data2;
using tollivar::testing::data3;
using tollivar::testing::EnigmaMachineStepwise;
using tollivar::testing::fileBytes;
using tollivar::testing::ScopedWriteFault;
using tollivar::testing::sealedLines;
using tollivar::testing::writeLines;

class RecordFile : public tollivar::testing::VaultTest {};

TEST_F(RecordFile, RecordsReadBackInOrderAndTheFileLengthFollowsTheFormula) {
    EXPECT_TRUE(ReadDecrypt(data3(), key).empty());
    const std::vector<std::string> texts = {"", "a", tollivar::testing::randomAlphabetText(300),
                                            "title only", " \x1F "};
    std::size_t expectedLength = 0;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        WriteEncrypt(data3(), texts[k], key);
        // A line is the sealed text, as long as the text itself, then 654 letters of sealed
        // setting and one key letter. A newline stands between lines and not after the last. So
        // the empty first record makes 655 bytes, and "a" adds 1 + 655 + 1, which brings the file
        // to 1,312.
        expectedLength += texts[k].size() + 655 + (k > 0 ? 1 : 0);
        EXPECT_EQ(fileBytes(data3()).size(), expectedLength) << "after " << k + 1;
        EXPECT_EQ(sealedLines(data3(), key).size(), k + 1);
    }
    EXPECT_EQ(ReadDecrypt(data3(), key), texts);
    for (const std::string& line : sealedLines(data3(), key)) {
        EXPECT_NE(Alpha.substr(0, 50).find(line.back()), std::string_view::npos) << line.back();
    }
}

TEST_F(RecordFile, FilesLargerThanOneReadPieceReadAndGrowIntact) {
    std::vector<std::string> texts;
    for (int i = 0; i < 500; ++i) {
        texts.push_back(tollivar::testing::randomAlphabetText(static_cast<std::size_t>(i * 3)));
    }
    rewriteRecords(data3(), texts, key);
    EXPECT_EQ(ReadDecrypt(data3(), key), texts);
    WriteEncrypt(data3(), "one more", key);
    texts.push_back("one more");
    EXPECT_EQ(ReadDecrypt(data3(), key), texts);
    EXPECT_EQ(sealedLines(data3(), key).size(), texts.size());
}

TEST_F(RecordFile, TheSameTextTwiceGivesTwoDifferentLines) {
    WriteEncrypt(data3(), "same text", key);
    WriteEncrypt(data3(), "same text", key);
    const auto lines = sealedLines(data3(), key);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_EQ(ReadDecrypt(data3(), key), (std::vector<std::string>{"same text", "same text"}));
}

TEST_F(RecordFile, AnUnstorableTextFailsAndLeavesTheFileExactlyAsItWas) {
    WriteEncrypt(data3(), "kept", key);
    const std::string before = fileBytes(data3());
    // Each of these has a character that no record may hold. The newline would even split one
    // record into two, since it is what parts the lines.
    for (const char* text : {"two\nlines", "tab\there", "caf\xC3\xA9"}) {
        EXPECT_THROW(WriteEncrypt(data3(), text, key), CipherError) << text;
        EXPECT_EQ(fileBytes(data3()), before);
    }
}

TEST_F(RecordFile, DamagedRecordFilesFailCleanly) {
    WriteEncrypt(data3(), "first entry", key);
    WriteEncrypt(data3(), "second entry", key);
    const auto good = sealedLines(data3(), key);
    auto with = [&](std::size_t index, std::string line) {
        auto lines = good;
        lines[index] = std::move(line);
        return lines;
    };
    std::string badSetting = good[1];
    // Puts 654 letters in the place of the sealed setting and leaves the text before it and the
    // key letter after it alone. The line keeps its length, so the damage shows only once the
    // setting is opened.
    badSetting.replace(badSetting.size() - 655, 654, std::string(654, 'q'));
    // The short line keeps 654 letters, one fewer than the 655 of an empty record. The empty
    // strings put two newlines next to each other or one at the end, and both count as damage, not
    // as records without text.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"short line", with(1, good[1].substr(good[1].size() - 654))},
        {"empty line between", {good[0], "", good[1]}},
        {"newline at the end", {good[0], good[1], ""}},
        {"key letter Y", with(0, good[0].substr(0, good[0].size() - 1) + "Y")},
        {"key letter a digit", with(0, good[0].substr(0, good[0].size() - 1) + "7")},
        {"setting that is not one", with(1, badSetting)},
    };
    for (const auto& [name, lines] : cases) {
        SCOPED_TRACE(name);
        writeLines(data3(), lines, key);
        EXPECT_THROW(ReadDecrypt(data3(), key), VaultError);
    }
}

// Enough records for several batches, each shared among the cores: the lines must be the
// ones a record at a time would give, every draw in record order, setting before key number.
TEST_F(RecordFile, ALargeRewriteGivesTheLinesOfOneRecordAtATimeFromTheSameDraws) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 2500; ++i) {
        texts.push_back(tollivar::testing::randomAlphabetText(400 + i % 300));
    }
    {
        const tollivar::testing::ScriptedRandom script(7);
        rewriteRecords(data3(), texts, key);
    }
    const UserKeyList keyList = readUserKeyList(data2(), key);
    const tollivar::testing::ScriptedRandom script(7);
    std::vector<std::string> expected;
    for (const std::string& text : texts) {
        // Drawn in a statement of its own: C++ leaves open which operand of a + is worked out
        // first, so drawing inside the sum below could swap the setting and the key number.
        const std::string setting = settingText(drawSetting());
        const auto keyNumber = static_cast<int>(random::uniform(0, 49));
        expected.push_back(EnigmaMachineStepwise(text, setting) +
                           EnigmaMachineStepwise(setting, keyList.at(keyNumber)) +
                           MapNumAlpha(keyNumber));
    }
    EXPECT_EQ(sealedLines(data3(), key), expected);
}

// An append in place seals only the new bytes, at the file's end; under the same draws they
// are the bytes the rewriting append gives, at offsets within the first counter blocks and
// across the carries of the counter's low bytes (at 48 bytes and at 983,088).
TEST_F(RecordFile, AnAppendInPlaceWritesTheBytesOfTheRewritingAppend) {
    const std::string copy = data3() + ".rewritten";
    KeyListCiphers keys = openKeyList(data2(), key);
    // In the case of 1,461 records these fill 981,786 bytes and the four added ones take the file
    // to 985,072, so that append passes 983,088 too, within its second record.
    const struct {
        std::size_t stored; // records before the append, of storedLength letters each
        // The shortest length; record i gets i % 7 letters more, so 13 gives texts of 13 to 19
        // letters.
        std::size_t storedLength;
        std::size_t added;
    } cases[] = {
        {0, 0, 1},
        {0, 0, 3},
        {1, 0, 1},
        {1, 30, 2},
        {3, 500, 1},
        {1461, 13, 4},
        {1462, 13, 1},
        {1463, 13, 1},  // 1462's append crosses the carry at
                        // 983,088; 1463's follows it
        {5, 100, 1500}, // over a megabyte added, in batches
    };
    std::uint64_t seed = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " records, " + std::to_string(c.added) + " added");
        std::vector<std::string> stored;
        for (std::size_t i = 0; i < c.stored; ++i) {
            stored.push_back(tollivar::testing::randomAlphabetText(c.storedLength + i % 7));
        }
        std::vector<std::string> added;
        for (std::size_t i = 0; i < c.added; ++i) {
            added.push_back(tollivar::testing::randomAlphabetText(20 + 97 * (i % 8)));
        }
        rewriteRecords(data3(), stored, key);
        // Both appends have to start from the same bytes. Sealing the stored texts a second time
        // would draw other settings, so the file is copied.
        std::filesystem::copy_file(data3(), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        {
            const tollivar::testing::ScriptedRandom script(++seed);
            appendRecords(copy, added, key, keys);
        }
        {
            const tollivar::testing::ScriptedRandom script(seed);
            Vault::forKey(key).appendRecordsAsTheyAre(added);
        }
        EXPECT_EQ(fileBytes(data3()), fileBytes(copy));
        std::vector<std::string> expected = stored;
        expected.insert(expected.end(), added.begin(), added.end());
        std::vector<std::string> opened;
        // Two appends that went wrong alike would still match, so the file is opened as well and
        // its texts compared with those put in.
        for (const auto& record : tollivar::testing::byHand::openRecordFile(key, data3())) {
            opened.push_back(record.text);
        }
        EXPECT_EQ(opened, expected);
    }
}

// Records are opened in batches shared among the cores; the error still names the first
// damaged record, whether its key letter or its setting is what is wrong.
TEST_F(RecordFile, TheFirstDamagedRecordIsNamedWhereverItLies) {
    const std::vector<std::string> texts(3000, std::string(400, 'x'));
    rewriteRecords(data3(), texts, key);
    const auto good = sealedLines(data3(), key);
    enum Damage { KeyLetter, Setting };
    struct Case {
        std::vector<std::pair<std::size_t, Damage>> damaged;
        // Counted from 1, while the positions in damaged count from 0: damage at 1800 is reported
        // as record 1801.
        std::size_t named;
    };
    // The pairs mix both kinds of damage in both orders. Code that checked the key letters of a
    // batch before opening its settings would name 501 for the fourth case instead of 301.
    const Case cases[] = {
        {{{0, Setting}}, 1},
        {{{2999, KeyLetter}}, 3000},
        {{{1800, Setting}, {2900, KeyLetter}}, 1801},
        {{{300, Setting}, {500, KeyLetter}}, 301},
        {{{300, KeyLetter}, {500, Setting}}, 301},
        {{{100, Setting}, {900, Setting}}, 101},
        {{{900, Setting}, {1000, KeyLetter}}, 901},
    };
    for (const Case& c : cases) {
        auto lines = good;
        for (const auto& [index, damage] : c.damaged) {
            std::string& line = lines[index];
            if (damage == KeyLetter) {
                line.back() = 'Y';
            } else {
                line.replace(line.size() - 655, 654, std::string(654, 'q'));
            }
        }
        writeLines(data3(), lines, key);
        // The words after the number belong to the match: "record 1 cannot" is not found in
        // "record 1801 cannot", while "record 1" alone would be.
        const std::string expected = "record " + std::to_string(c.named) + " cannot be opened";
        // The unary plus turns both lambdas into plain function pointers. Without it they have two
        // different types, which a braced list cannot hold.
        for (const auto& read : {+[](const Key& k) { (void)ReadDecrypt(data3(), k); },
                                 +[](const Key& k) { (void)readTitles(data3(), k); }}) {
            try {
                read(key);
                ADD_FAILURE() << "no error for record " << c.named;
            } catch (const VaultError& e) {
                EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
            }
        }
    }
}

TEST_F(RecordFile, AWrongKeyOrAMissingFileFails) {
    WriteEncrypt(data3(), "entry", key);
    EXPECT_THROW(ReadDecrypt(data3(), DeriveKey("not the password")), CipherError);
    EXPECT_THROW(WriteEncrypt(data3(), "entry", DeriveKey("not the password")), CipherError);

    std::filesystem::remove(data3());
    EXPECT_THROW(ReadDecrypt(data3(), key), VaultError);
    EXPECT_THROW(WriteEncrypt(data3(), "entry", key), VaultError);

    // The record file read next is data1(), which is still there, so the error comes from the key
    // list that is now gone.
    std::filesystem::remove(data2());
    EXPECT_THROW(ReadDecrypt(tollivar::testing::data1(), key), VaultError);
}

TEST_F(RecordFile, AFailedWriteAtAnyStepLeavesTheOldBytesAndNoStrayFile) {
    WriteEncrypt(data3(), "kept", key);
    const std::string before = fileBytes(data3());
    for (WriteStep failing : {WriteStep::Open, WriteStep::Write, WriteStep::Commit}) {
        ScopedWriteFault fault([&](const std::string&, WriteStep step) { return step == failing; });
        EXPECT_THROW(WriteEncrypt(data3(), "lost", key), VaultError);
        EXPECT_EQ(fileBytes(data3()), before);
    }
    // A leftover from one of the three failed writes would show here as a further name.
    EXPECT_EQ(tollivar::testing::fileNamesIn(dataFolder(), false),
              (std::vector<std::string>{"Data1.dat", "Data2.dat", "Data3.dat", "tollivar.check",
                                        "tollivar.lock"}));
}
