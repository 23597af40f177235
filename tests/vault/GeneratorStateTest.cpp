/*
 * Checks that the password generator's length is kept in a small state file, written by
 * rememberGeneratorLength and read back by rememberedGenerator. Reading is strict: text other than
 * one line with a length from 8 to 50 falls back to the default of 20. Writing refuses lengths
 * outside that range and leaves the earlier value.
 */
#include "vault/GeneratorState.h"
#include "vault/VaultPaths.h"

#include "support/TempVault.h"

#include <sys/stat.h>

using namespace tollivar;

TEST(GeneratorState, TheLengthComesFromItsFileOrIsTheDefault) {
    const struct {
        const char* trial;
        const char* file; // nullptr: no file
        int length;
    } cases[] = {
        {"no file", nullptr, 20},
        {"remembered", "length=32\n", 32},
        {"the least", "length=8\n", 8},
        {"the most", "length=50\n", 50},
        {"below the least", "length=7\n", 20},
        {"above the most", "length=51\n", 20},
        {"not a number", "length=long\n", 20},
        {"no line end", "length=32", 20},
        {"a sign", "length=+32\n", 20},
        {"another key", "size=32\n", 20},
        {"two lines", "length=32\nlength=12\n", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        // A new home for each row, so the file of an earlier row cannot answer for a later one;
        // the paths are taken after it because they depend on the current home.
        tollivar::testing::TempHome home;
        const VaultPaths paths = VaultPaths::current();
        if (c.file != nullptr) {
            const std::string path = generatorStatePath(paths);
            createFolder(path.substr(0, path.rfind('/')));
            writeFileAtomically(path, c.file);
        }
        const GeneratorOptions options = rememberedGenerator(paths);
        EXPECT_EQ(options.length, c.length);
        // The kinds are the defaults whatever the file says.
        EXPECT_TRUE(options.upper && options.lower && options.digits && options.symbols);
        EXPECT_FALSE(options.space || options.noLookAlikes);
    }
}

TEST(GeneratorState, ARememberedLengthIsKeptOwnerOnlyOutsideTheVaultFolder) {
    tollivar::testing::TempHome home;
    const VaultPaths paths = VaultPaths::current();
    const std::string path = generatorStatePath(paths);
    // rfind with position 0 matches only at the start, so this is a test of the prefix.
    EXPECT_EQ(path.rfind(home.path() + "/.local/state/tollivar/", 0), 0u) << path;

    rememberGeneratorLength(paths, 33);
    EXPECT_EQ(rememberedGenerator(paths).length, 33);
    EXPECT_EQ(readWholeFile(path), "length=33\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, leaving only the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A length the size field would refuse is not kept.
    for (const int refused : {0, 7, 51, -20}) {
        rememberGeneratorLength(paths, refused);
        EXPECT_EQ(rememberedGenerator(paths).length, 33) << refused;
    }
    // A good length after refused ones still replaces 33.
    rememberGeneratorLength(paths, 12);
    EXPECT_EQ(rememberedGenerator(paths).length, 12);
}
