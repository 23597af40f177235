/*
 * Checks that readSettings takes its values from tollivar.ini or falls back to defaults, with a
 * warning for what it could not use. Each row of the table gives a file's text and the values and
 * number of warnings to expect, and is run in a home folder of its own. A line that cannot be
 * parsed costs the whole file: idleMinutes=12 followed by the stray line "soon" still reads as 5,
 * with one warning.
 */
#include "vault/Settings.h"
#include "vault/VaultPaths.h"

#include "support/TempVault.h"

using namespace tollivar;

TEST(Settings, ComeFromTheFileBesideTheVaultOrTheirDefaults) {
    const struct {
        const char* trial;
        const char* file; // nullptr: no file
        int idleMinutes;
        // Zero is out of range here and gives the default 30, while an idleMinutes of 0 is
        // accepted and means never to lock.
        int clearSeconds;
        std::size_t warnings;
        // Rows that leave this out expect true, the default.
        bool rememberUserName = true;
    } cases[] = {
        {"no file", nullptr, 5, 30, 0},
        {"both set", "[lock]\nidleMinutes=12\n[clipboard]\nclearSeconds=45\n", 12, 45, 0},
        {"never lock", "[lock]\nidleMinutes=0\n", 0, 30, 0},
        {"one set", "[clipboard]\nclearSeconds=10\n", 5, 10, 0},
        {"not a number", "[lock]\nidleMinutes=soon\n", 5, 30, 1},
        {"out of range", "[lock]\nidleMinutes=-3\n[clipboard]\nclearSeconds=0\n", 5, 30, 2},
        {"a fraction", "[clipboard]\nclearSeconds=2.5\n", 5, 30, 1},
        {"not an ini file", "\xff\xfe garbage", 5, 30, 1},
        {"a stray line", "[lock]\nidleMinutes=12\nsoon\n", 5, 30, 1},
        {"a long stray line",
         "[lock]\nidleMinutes=12\n\x1b[2J"
         ""
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
         5, 30, 1},
        {"blanks and comments", "# mine\n; also mine\n[lock]\nidleMinutes = 12 ; sooner\n", 12, 30,
         0},
        {"names not remembered", "[signIn]\nrememberUserName=false\n", 5, 30, 0, false},
        {"names remembered", "[signIn]\nrememberUserName = true ; the default\n", 5, 30, 0, true},
        {"neither true nor false", "[signIn]\nrememberUserName=no\n", 5, 30, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        tollivar::testing::TempHome home;
        const VaultPaths paths = VaultPaths::current();
        createFolder(paths.dataFolder());
        if (c.file != nullptr) {
            writeFileAtomically(paths.dataFile(files::Settings), c.file);
        }
        std::vector<std::string> warnings;
        const Settings settings = readSettings(paths, warnings);
        EXPECT_EQ(settings.idleMinutes, c.idleMinutes);
        EXPECT_EQ(settings.clearSeconds, c.clearSeconds);
        EXPECT_EQ(settings.rememberUserName, c.rememberUserName);
        // A wrong count ends the whole test, so the rows after it are not run; the value checks
        // above only record a failure and go on.
        ASSERT_EQ(warnings.size(), c.warnings);
        for (const std::string& warning : warnings) {
            // Each warning must name the file and say what is used instead.
            EXPECT_NE(warning.find("tollivar.ini"), std::string::npos) << warning;
            EXPECT_NE(warning.find(" used."), std::string::npos) << warning;
            // A line each, however long the line it quotes, and nothing that steers a terminal.
            EXPECT_LT(warning.size(), 400u) << warning;
            EXPECT_EQ(warning.find_first_of("\n\x1b"), std::string::npos) << warning;
        }
    }
}
