/*
 * Gives fuzz targets a temporary home folder with sealed credentials, a sealed key list and an
 * empty entries file, along with the keys and record lines that fit them. Keys and key list are
 * made on first use and kept for the process, so whatever is enciphered with them agrees.
 * useFuzzHome has to run before resetEntries, which finds its file through that home folder.
 */
#include "FuzzSupport.h"

#include "cipher/Alphabet.h"
#include "cipher/EnigmaSetting.h"
#include "cipher/Sealing.h"
#include "formats/UserKeyList.h"
#include "modules/FileHandling.h"
#include "platform/FileIO.h"
#include "platform/HomeFolder.h"
#include "support/ScriptedRandom.h"
#include "support/TempFolder.h"
#include "vault/VaultPaths.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tollivar::fuzz {

const Key& masterKey() {
    static const Key key = DeriveKey(MasterPassword);
    return key;
}

const Key& shareKey() {
    static const Key key = DeriveKey(CommonPassword);
    return key;
}

const std::string& keyListText() {
    static const std::string text = [] {
        const testing::ScriptedRandom repeatable(0x7011a);
        return newUserKeyListText();
    }();
    return text;
}

// Three parts in a row: the text under a freshly drawn setting, that setting under the user key of
// the given number, and the letter naming the key. Reading goes backwards: the letter picks the
// key, the key opens the setting and the setting opens the text.
std::string recordLine(std::string_view text, int keyNumber) {
    static KeyListCiphers keys(parseUserKeyList(keyListText()));
    const SettingDraw draw = drawSetting();
    return EnigmaSetting(draw).transform(text) + keys.at(keyNumber).transform(settingText(draw)) +
           keyLetter(keyNumber);
}

// Later calls return at once and leave the files as they are.
void useFuzzHome() {
    static std::unique_ptr<testing::TempFolder> home;
    if (home) {
        return;
    }
    std::error_code error;
    try {
        // With an error code given, a missing /dev/shm counts as false instead of throwing, and
        // the default place is used.
        home = std::filesystem::is_directory("/dev/shm", error)
                   ? std::make_unique<testing::TempFolder>("/dev/shm")
                   : std::make_unique<testing::TempFolder>();
    } catch (const std::exception&) {
    }
    require(home != nullptr, "a temporary home folder can be made");
    setHomeFolderOverride(home->path());

    createFolder(dataFolder());
    for (const char* sub : {"/Export", "/Import", "/Backup"}) {
        createFolder(exchangeFolder() + sub);
    }
    const std::string credentials =
        std::string(User) + std::string(FieldSeparator) + MasterPassword;
    writeFileAtomically(FileHandling::HomeDir("Data1.dat"),
                        SealText(masterKey(), recordLine(credentials, 0)));
    writeFileAtomically(FileHandling::HomeDir("Data2.dat"), SealText(masterKey(), keyListText()));
    writeFileAtomically(FileHandling::HomeDir("Data3.dat"), "");
}

void resetEntries() {
    const std::string entries = FileHandling::HomeDir("Data3.dat");
    // A file whose size can't be read counts as empty, and an empty one is not written again.
    if (fileSize(entries).value_or(0) != 0) {
        writeFileAtomically(entries, "");
    }
}

// Aborts instead of returning, so a fuzzing engine records the input as a crash; unlike assert, it
// also works with NDEBUG defined.
void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "Broken: %s\n", property);
        std::abort();
    }
}

} // namespace tollivar::fuzz
