#pragma once

#include "UiSession.h"
#include "modules/Password_Read_Write.h"

#include "account/Account.h"
#include "cipher/Sealing.h"
#include "entries/Entry.h"
#include "formats/RecordFile.h"
#include "modules/FileHandling.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/frame/MasterPassword.h"
#include "ui/screens/MainWindow.h"
#include "ui/screens/Password_Screen.h"

#include <QFile>

#include <string>
#include <vector>

namespace tollivar::testing {

inline constexpr const char* SignedInUser = "river otter";
inline constexpr const char* SignedInPassword = "correct horse";

// A session past the sign-in, on the main screen, with an account and an empty vault.
class SignedIn : public UiSession {
public:
    explicit SignedIn(const std::string& user = SignedInUser,
                      const std::string& password = SignedInPassword) {
        signedUp_ = account::signUp(user, password, password).ok();
        ui::signedInVault() = Vault::signIn(user, password).vault;
        main = qobject_cast<MainWindow*>(root->get_screen(QStringLiteral("Main")));
        list = qobject_cast<Password_Screen*>(root->get_screen(QStringLiteral("PassDisp")));
    }
    ~SignedIn() { ui::signedInVault().reset(); }

    // Shows the window on the main screen.
    bool showMain() {
        if (!signedUp_ || main == nullptr || list == nullptr || !show()) {
            return false;
        }
        runTimers();
        // No fade, so that clicks land on the main screen at once.
        root->setTransitionDuration(0.0);
        root->setCurrent(QStringLiteral("Main"));
        return true;
    }

    // Clicks a widget once the window has laid out what the last action opened.
    void press(QQuickItem* item) {
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        click(item);
    }

    // Opens the entry list, rebuilt from the vault as the main screen's button does.
    void showList() {
        main->refresh();
        root->setCurrent(QStringLiteral("PassDisp"));
    }

    static std::string entriesFile() { return FileHandling::HomeDir("Data3.dat"); }
    // The master key of the vault signed in to.
    static const Key& key() { return ui::signedInVault()->key(); }

    static void store(const FieldList& entry) {
        Password_Read_Write::WriteEncrypt(entriesFile(), joinFields(entry), key());
    }
    static std::vector<FieldList> stored() {
        std::vector<FieldList> entries;
        for (const std::string& record : Password_Read_Write::ReadDecrypt(entriesFile(), key())) {
            entries.push_back(splitFields(record));
        }
        return entries;
    }

    MainWindow* main = nullptr;
    Password_Screen* list = nullptr;

private:
    bool signedUp_ = false;
};

// What the result dialog on top says, or that none is open.
inline QString resultInfo(const UiSession& ui) {
    auto* result = ui.topContent<resultpop>();
    return result != nullptr ? text(result->info()) : QStringLiteral("<no result dialog>");
}

// The rows of the list panel as the view shows them; rows out of sight are "<not made>".
inline QStringList rowTexts(Password_Screen* list) {
    QQuickItem* view = widget(list->listPanel(), "entrylist");
    QStringList rows;
    const int count = view->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, i));
        rows << (row != nullptr ? text(row) : QStringLiteral("<not made>"));
    }
    return rows;
}

} // namespace tollivar::testing
