#include "FuzzSupport.h"
#include "vault/VaultPaths.h"

#include "cipher/Alphabet.h"
#include "cipher/EnigmaSetting.h"
#include "cipher/Sealing.h"
#include "formats/UserKeyList.h"
#include "modules/FileHandling.h"
#include "platform/FileIO.h"
#include "platform/HomeFolder.h"
#include "support/ScriptedRandom.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

std::string recordLine(std::string_view text, int keyNumber) {
    static KeyListCiphers keys(parseUserKeyList(keyListText()));
    const SettingDraw draw = drawSetting();
    return EnigmaSetting(draw).transform(text) + keys.at(keyNumber).transform(settingText(draw)) +
           Password_Read_Write::MapNumAlpha(keyNumber);
}

void useFuzzHome() {
    static std::unique_ptr<QTemporaryDir> home;
    if (home) {
        return;
    }
    const QString memory = "/dev/shm";
    home = QFileInfo(memory).isDir()
               ? std::make_unique<QTemporaryDir>(memory + "/tollivar-fuzz-XXXXXX")
               : std::make_unique<QTemporaryDir>();
    require(home->isValid(), "a temporary home folder can be made");
    setHomeFolderOverride(home->path().toStdString());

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
    if (QFileInfo(QString::fromStdString(entries)).size() != 0) {
        writeFileAtomically(entries, "");
    }
}

void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "Broken: %s\n", property);
        std::abort();
    }
}

} // namespace tollivar::fuzz
