/*
 * Checks that a user name survives between sign-ins as a single "user=" line in a state file, and
 * that anything else found there counts as no name. One test writes raw file texts and reads them
 * back through rememberedUserName, while the others write through rememberUserName too. Each test
 * makes its temporary home before asking for the current paths, since the state path is worked out
 * from them and has to land inside that home.
 */
#include "vault/SignInState.h"
#include "vault/VaultPaths.h"

#include "support/TempVault.h"

#include <sys/stat.h>

using namespace tollivar;

namespace {

void writeState(const VaultPaths& paths, const std::string& text) {
    const std::string path = signInStatePath(paths);
    // A fresh home has no state folder yet, so everything before the last slash is created first.
    createFolder(path.substr(0, path.rfind('/')));
    writeFileAtomically(path, text);
}

} // namespace

TEST(SignInState, ANameComesFromItsFileOrThereIsNone) {
    // The table below keeps only a pointer into this string, so it has to outlive the loop. Its
    // name part is 300 letters long.
    const std::string tooLong = "user=" + std::string(300, 'a') + "\n";
    const struct {
        const char* trial;
        const char* file; // nullptr: no file
        const char* user; // nullptr: none
    } cases[] = {
        {"no file", nullptr, nullptr},
        {"remembered", "user=river otter\n", "river otter"},
        {"symbols", "user=r!ver_otter-42\n", "r!ver_otter-42"},
        {"outside the alphabet", "user=Zo\xc3\xab Ng\xc3\xb4\n", nullptr},
        {"empty", "user=\n", nullptr},
        {"no line end", "user=river otter", nullptr},
        {"two lines", "user=river otter\nuser=sea otter\n", nullptr},
        {"another key", "name=river otter\n", nullptr},
        {"not UTF-8", "user=river \xff otter\n", nullptr},
        {"the unit separator",
         "user=river\x1f"
         "otter\n",
         nullptr},
        {"too long", tooLong.c_str(), nullptr},
        {"empty file", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        // A new home for each case keeps one case's file from being read by the next.
        tollivar::testing::TempHome home;
        const VaultPaths paths = VaultPaths::current();
        if (c.file != nullptr) {
            writeState(paths, c.file);
        }
        const std::optional<std::string> user = rememberedUserName(paths);
        if (c.user == nullptr) {
            // The streamed value is evaluated only when the check fails, which is when the
            // optional holds a name.
            EXPECT_FALSE(user.has_value()) << *user;
        } else {
            EXPECT_EQ(user, std::string(c.user));
        }
    }
}

TEST(SignInState, ANameIsKeptOwnerOnlyOutsideTheVaultFolderUnlessTurnedOff) {
    tollivar::testing::TempHome home;
    const VaultPaths paths = VaultPaths::current();
    const std::string path = signInStatePath(paths);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(path.rfind(home.path() + "/.local/state/tollivar/", 0), 0u) << path;

    rememberUserName(paths, "river otter");
    EXPECT_EQ(rememberedUserName(paths), "river otter");
    EXPECT_EQ(readWholeFile(path), "user=river otter\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    rememberUserName(paths, "sea otter");
    EXPECT_EQ(rememberedUserName(paths), "sea otter");
    // A name the vault could not hold is not kept over the last one.
    rememberUserName(paths, "sea\notter");
    EXPECT_EQ(rememberedUserName(paths), "sea otter");

    // Turned off: the remembered name is forgotten, its file gone, and none is kept.
    createFolder(paths.dataFolder());
    writeFileAtomically(paths.dataFile(files::Settings), "[signIn]\nrememberUserName=false\n");
    // This read is what deletes the file: nothing else runs between the settings change and the
    // check below.
    EXPECT_FALSE(rememberedUserName(paths).has_value());
    EXPECT_FALSE(pathExists(path));
    rememberUserName(paths, "river otter");
    EXPECT_FALSE(pathExists(path));

    // Turned on again: nothing was kept meanwhile.
    writeFileAtomically(paths.dataFile(files::Settings), "[signIn]\nrememberUserName=true\n");
    EXPECT_FALSE(rememberedUserName(paths).has_value());
}

TEST(SignInState, AFolderInPlaceOfTheFileIsNoName) {
    tollivar::testing::TempHome home;
    const VaultPaths paths = VaultPaths::current();
    // Creates a folder at the path of the file itself, so neither call below can use it; an
    // exception from either would fail the test.
    createFolder(signInStatePath(paths));
    EXPECT_FALSE(rememberedUserName(paths).has_value());
    rememberUserName(paths, "river otter"); // loses only the name
    EXPECT_FALSE(rememberedUserName(paths).has_value());
}
