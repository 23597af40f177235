#include "ui/frame/MasterPassword.h"

#include "platform/Crypto.h"

std::string Master_Password;

namespace tollivar::ui {

std::optional<Vault>& signedInVault() {
    static std::optional<Vault> vault;
    return vault;
}

QObject& signedInWork() {
    // Never destroyed: what it holds at the exit goes with the process.
    static QObject* work = new QObject;
    return *work;
}

HeldTexts::HeldTexts(FieldList held) : QObject(&signedInWork()), texts(std::move(held)) {}

HeldTexts::~HeldTexts() {
    crypto::wipe(texts);
}

void forgetSignedIn() {
    signedInVault().reset();
    crypto::wipe(Master_Password);
    // Deleted now rather than later: their destructors wipe what they hold.
    const QObjectList held = signedInWork().children();
    qDeleteAll(held);
}

} // namespace tollivar::ui
