/*
 * Registers the C++ classes that QML files may name, all in one module at version 1.0. Base
 * classes go in as uncreatable types, helpers as singletons, and the concrete screens and contents
 * through registerClass(), which works out the QML name from the class's meta-object. The
 * registration is process-wide, not tied to one engine, and has to come before any QML file that
 * imports the module is compiled.
 */
#include "ui/app/QmlTypes.h"

#include "ui/dialogs/BackupContents.h"
#include "ui/dialogs/BrowserContents.h"
#include "ui/dialogs/Confirmations.h"
#include "ui/dialogs/ConflictContents.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/FilesChanged.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/dialogs/MainContents.h"
#include "ui/dialogs/MasterPasswordContents.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/ShareContents.h"
#include "ui/dialogs/SignInContents.h"
#include "ui/dialogs/SignUp_Pop.h"
#include "ui/frame/Content.h"
#include "ui/frame/ContentLayout.h"
#include "ui/frame/Screen.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/LoginWindow.h"
#include "ui/screens/MainWindow.h"
#include "ui/screens/Password_Screen.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/RuleLimits.h"
#include "ui/widgets/StrengthMeter.h"
#include "ui/widgets/Theme.h"

#include <QByteArray>
#include <QQmlEngine>

#include <cctype>
#include <mutex>

namespace tollivar::ui {

namespace {

// QML files import the types under this name, so a change here has to be made in their import
// lines too.
constexpr const char* Module = "Tollivar";

// The static name inside is separate for each T, so each class keeps its own string. T needs
// Q_OBJECT of its own: without it, staticMetaObject would be the base class's and the base's name
// would be registered.
template <class T>
void registerClass() {
    // Kept alive for the whole run: QML holds on to the name.
    static const QByteArray name = [] {
        // The byte array copies the characters, so raising the first letter leaves the
        // meta-object's own name as it was. For a class in a namespace className() includes the
        // "::", which QML does not take in a type name.
        QByteArray className(T::staticMetaObject.className());
        // For example passwordpopup becomes Passwordpopup, while Edit_Confirmation stays as it is.
        // The cast to unsigned char is needed because toupper() is undefined for negative char
        // values.
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
        return className;
    }();
    qmlRegisterType<T>(Module, 1, 0, name.constData());
}

} // namespace

void registerQmlTypes() {
    // Later calls return without registering again, and a call made while the first is still
    // running waits for it to finish.
    static std::once_flag once;
    std::call_once(once, [] {
        // An uncreatable type can still be named in QML, for instance as the type of a property;
        // the text is the error QML gives when a file tries to create one.
        qmlRegisterUncreatableType<Screen>(Module, 1, 0, "Screen", "a screen is of a screen class");
        qmlRegisterUncreatableType<Content>(Module, 1, 0, "Content",
                                            "a content is of a content class");
        qmlRegisterUncreatableType<EntryPopup>(Module, 1, 0, "EntryPopup",
                                               "an entry dialog is of an entry dialog class");
        qmlRegisterUncreatableType<RefusalContent>(Module, 1, 0, "RefusalContent",
                                                   "a content is of a content class");
        qmlRegisterType<ContentLayout>(Module, 1, 0, "ContentLayout");
        // The engine calls the function when the singleton is first used and owns the object it
        // returns, so each engine has its own instance and nothing here deletes it.
        qmlRegisterSingletonType<ThemeColors>(
            Module, 1, 0, "Theme",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new ThemeColors; });
        qmlRegisterSingletonType<RuleLimits>(
            Module, 1, 0, "Rules",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new RuleLimits; });
        qmlRegisterSingletonType<StrengthMeter>(
            Module, 1, 0, "Strength",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new StrengthMeter; });
        qmlRegisterSingletonType<MarkupFunctions>(
            Module, 1, 0, "Markup",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new MarkupFunctions; });

        registerClass<Screen_Manager>();
        registerClass<LoginWindow>();
        registerClass<MainWindow>();
        registerClass<Password_Screen>();

        registerClass<Welcome>();
        registerClass<SignUp_Pop>();
        registerClass<Help1>();
        registerClass<UserError>();
        registerClass<Success_Signup>();
        registerClass<signup_error>();
        registerClass<resultpop>();
        registerClass<Password_Size_Popup>();
        registerClass<Password_Added>();
        registerClass<passwordpopup>();
        registerClass<search_popup>();
        registerClass<Edit_Confirmation>();
        registerClass<Delete_Confirmation>();
        registerClass<Files_Changed>();
        registerClass<Repair_Vault>();
        registerClass<Conflict_Copies>();
        registerClass<Browser_Question>();
        registerClass<Browser_Connections>();
        registerClass<Password_Health>();
        registerClass<Login_Popup_export>();
        registerClass<Login_Popup_import>();
        registerClass<Choose_Export>();
        registerClass<Common_Password_Required>();
        registerClass<Backup>();
        registerClass<Restore_Confirmation>();
        registerClass<Change_Master_Password>();
        registerClass<Backup_Password>();
    });
}

} // namespace tollivar::ui
