#include "UiSession.h"
#include "modules/LoginScreenResponse.h"
#include "vault/SignInState.h"
#include "vault/VaultPaths.h"

#include "account/Account.h"
#include "cipher/Sealing.h"
#include "modules/FileHandling.h"
#include "ui/dialogs/SignInContents.h"
#include "ui/dialogs/SignUp_Pop.h"
#include "ui/frame/MasterPassword.h"
#include "ui/widgets/Theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace tollivar;
using tollivar::testing::colour;
using tollivar::testing::setText;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

// Both pass the sign-up rules, as the tests require signUp to accept them. User is also tried as
// "River otter", which differs in one capital and must be refused.
constexpr const char* User = "river otter";
constexpr const char* Password = "correct horse";

bool vaultFileExists(const char* name) {
    return QFileInfo::exists(QString::fromStdString(FileHandling::HomeDir(name)));
}

// The contrast ratio of two colours as the accessibility guidelines reckon it, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The looks that ColorChange gives, as the input shows them: in the error look the hint is
// readable on the red.
void verifyLook(const QQuickItem* input, bool error, const char* hint) {
    QCOMPARE(input->property("placeholderText").toString(), QString::fromUtf8(hint));
    if (error) {
        QCOMPARE(colour(input, "backgroundColor"), colour(0.8, 0, 0));
        const double hintContrast =
            contrast(input->property("placeholderTextColor").value<QColor>(),
                     input->property("backgroundColor").value<QColor>());
        QVERIFY2(hintContrast >= 4.5, qPrintable(QString::number(hintContrast)));
        QCOMPARE(colour(input, "cursorColor"), colour(0, 0, 0));
    } else {
        QCOMPARE(colour(input, "backgroundColor"), colour(45 / 255.0, 45 / 255.0, 45 / 255.0));
        QCOMPARE(input->property("placeholderTextColor").value<QColor>(), ui::theme::Hint);
        QVERIFY(contrast(ui::theme::Hint, ui::theme::Input) >= 4.5);
        QCOMPARE(colour(input, "cursorColor"), colour(0, 171 / 255.0, 174 / 255.0));
    }
}

// A first start up to the sign-up dialog that the welcome leads to.
SignUp_Pop* reachSignUp(UiSession& ui) {
    // The welcome does not open within show() but a little later, so the waiting work has to run
    // before it can be found.
    ui.runTimers();
    // Null tells the caller that no welcome came. The caller checks the result with QVERIFY, so
    // the test fails there instead of using a missing dialog here.
    if (ui.topContent<Welcome>() == nullptr) {
        return nullptr;
    }
    ui.click(widget(ui.topContent<Welcome>(), "close"));
    return ui.topContent<SignUp_Pop>();
}

} // namespace

class SignInTest : public QObject {
    Q_OBJECT

private slots:
    void aFirstStartWelcomesThenLeadsToSignUp_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("closed by its button") << true;
        QTest::newRow("closed by a click outside") << false;
    }

    void aFirstStartWelcomesThenLeadsToSignUp() {
        QFETCH(bool, byButton);
        UiSession ui;
        // Closing a sign-up dialog that was never opened does nothing.
        ui.login->close();
        QVERIFY(ui.show());
        QVERIFY2(ui.top() == nullptr, "the welcome waits for the next frame");
        QTRY_VERIFY(ui.topContent<Welcome>() != nullptr);
        QVERIFY(ui.topIs(""));
        QCOMPARE(text(widget(ui.topContent<Welcome>(), "welcometitle")),
                 QStringLiteral("Welcome to Tollivar"));

        if (byButton) {
            ui.click(widget(ui.topContent<Welcome>(), "close"));
        } else {
            ui.clickOutside();
        }
        QVERIFY(ui.topIs("Sign-Up Screen"));
        QCOMPARE(ui.root->openDialogs().size(), 1);
        QCOMPARE(ui.login->win(), ui.top());
    }

    void withAnAccountTheWelcomeComesOnlyWhenAskedAndLeadsNowhere() {
        UiSession ui;
        QVERIFY(account::signUp(User, Password, Password));
        QVERIFY(ui.show());
        ui.runTimers();
        QVERIFY(ui.top() == nullptr);

        ui.click(widget(ui.login, "welcome"));
        auto* about = ui.topContent<Welcome>();
        QVERIFY(about != nullptr);
        QVERIFY(ui.topIs(""));
        // The program's own text with the version that the build set, not the first start's.
        QCOMPARE(text(widget(about, "welcometitle")), QStringLiteral("About Tollivar"));
        QVERIFY2(text(widget(about, "welcometext"))
                     .endsWith(QStringLiteral("Version " TOLLIVAR_PROJECT_VERSION)),
                 qPrintable(text(widget(about, "welcometext"))));
        ui.click(widget(about, "close"));
        ui.runTimers();
        QVERIFY(ui.top() == nullptr);
    }

    void aRefusedSignUpKeepsTheTextsAndShowsTheErrorLooks() {
        UiSession ui;
        QVERIFY(ui.show());
        SignUp_Pop* form = reachSignUp(ui);
        QVERIFY(form != nullptr);
        ui.type(widget(form, "user"), QStringLiteral("short"));
        ui.type(widget(form, "p1"), QStringLiteral("password one"));
        // The two passwords differ in their last word, so the form has to refuse them whatever it
        // makes of the user name.
        ui.type(widget(form, "p2"), QStringLiteral("password two"));
        ui.click(widget(form, "signup"));

        QVERIFY(ui.topIs("Sign-Up Failed"));
        // The sign-up form stays open beneath the failure dialog, which is why form can still be
        // read below.
        QCOMPARE(ui.root->openDialogs().size(), 2);
        QCOMPARE(text(widget(form, "user")), QStringLiteral("short"));
        QCOMPARE(text(widget(form, "p1")), QStringLiteral("password one"));
        QCOMPARE(text(widget(form, "p2")), QStringLiteral("password two"));
        for (const char* input : {"user", "p1", "p2"}) {
            verifyLook(widget(form, input), true, "Invalid");
        }
        // A refusal must come before anything is written: not even the data folder may appear in
        // the session's home.
        QVERIFY(!QFileInfo::exists(ui.home() + QStringLiteral("/AppData")));
    }

    void aSignUpCreatesTheVaultAndSaysSuccessLater() {
        UiSession ui;
        QVERIFY(ui.show());
        SignUp_Pop* form = reachSignUp(ui);
        QVERIFY(form != nullptr);
        ui.type(widget(form, "user"), QString::fromUtf8(User));
        ui.type(widget(form, "p1"), QString::fromUtf8(Password));
        ui.type(widget(form, "p2"), QString::fromUtf8(Password));

        // Taken before the click, so that the wait measured at the end includes all that the click
        // sets going.
        const qint64 since = ui.root->clock().now();
        ui.click(widget(form, "signup"));
        QVERIFY2(ui.top() == nullptr, "the sign-up dialog closes at once");
        for (const char* file : {"Data1.dat", "Data2.dat", "Data3.dat"}) {
            QVERIFY2(vaultFileExists(file), file);
        }
        // Existing files alone prove little, so the new vault is also checked with the user name,
        // the password and the key derived from it.
        QVERIFY(LoginScreenResponse::CheckCredentials(User, Password, DeriveKey(Password)));
        QVERIFY2(!ui::signedInVault(), "signing up does not sign in");

        ui.runTimers();
        QVERIFY(ui.topIs("Success!"));
        // Success may be told no sooner than 800 after the click, measured on the interface's own
        // clock and not on real time.
        QVERIFY(ui.root->clock().now() - since >= 800);
    }

    void aWrongSignInSaysSoAndShowsTheErrorLooks_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // Each row has one wrong value and one right one, yet both expect the same message and
        // both inputs marked, so the screen does not tell which of the two was wrong.
        QTest::newRow("wrong master password") << User << "wrong password";
        QTest::newRow("wrong user name") << "River otter" << Password;
    }

    void aWrongSignInSaysSoAndShowsTheErrorLooks() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        UiSession ui;
        QVERIFY(account::signUp(User, Password, Password));
        QVERIFY(ui.show());
        ui.runTimers();
        QQuickItem* username = widget(ui.login, "username");
        QQuickItem* p = widget(ui.login, "p");
        ui.type(username, user);
        ui.type(p, password);
        ui.click(widget(ui.login, "signin"));

        QQuickItem* errortext = widget(ui.login, "errortext");
        QCOMPARE(text(errortext),
                 QStringLiteral("[u]Wrong credentials were entered. Try again![/u]"));
        QCOMPARE(errortext->property("color").value<QColor>(), ui::theme::ErrorText);
        // The layout renders the markup.
        QCOMPARE(errortext->childItems().value(0)->property("text").toString(),
                 QStringLiteral("<u>Wrong credentials were entered. Try again!</u>"));
        verifyLook(username, true, "Invalid Field");
        verifyLook(p, true, "Invalid Field");
        QCOMPARE(text(username), user);
        QCOMPARE(text(p), password);
        QCOMPARE(ui.root->current(), ui.login->name());
        QVERIFY(ui.top() == nullptr);
        QVERIFY2(!ui::signedInVault(), "a refused sign-in keeps no key");
        QVERIFY(Master_Password.empty());
    }

    void aCorrectedInputIsBackToItsNormalLookAtOnce() {
        UiSession ui;
        QVERIFY(account::signUp(User, Password, Password));
        QVERIFY(ui.show());
        ui.runTimers();
        QQuickItem* username = widget(ui.login, "username");
        QQuickItem* p = widget(ui.login, "p");
        // Twice: a second refusal gives the error look again, and a correction takes it away.
        for (int round = 0; round < 2; ++round) {
            ui.type(username, QStringLiteral("x"));
            ui.type(p, QStringLiteral("wrong"));
            ui.click(widget(ui.login, "signin"));
            verifyLook(username, true, "Invalid Field");
            verifyLook(p, true, "Invalid Field");

            ui.type(username, QStringLiteral("y"));
            verifyLook(username, false, "Username");
            verifyLook(p, true, "Invalid Field");
            ui.type(p, QStringLiteral("z"));
            verifyLook(p, false, "Master Password");
        }
    }

    // The landing is the entry list, with the keyboard in its filter.
    void aRightSignInGoesToTheListAndLeavesTheScreenClean() {
        UiSession ui;
        QVERIFY(account::signUp(User, Password, Password));
        QVERIFY(ui.show());
        ui.runTimers();
        QQuickItem* username = widget(ui.login, "username");
        QQuickItem* p = widget(ui.login, "p");
        ui.type(username, QString::fromUtf8(User));
        ui.type(p, QStringLiteral("wrong password"));
        ui.click(widget(ui.login, "signin"));
        widget(ui.login, "user_check")->setProperty("text", "a second line");

        p->setProperty("text", QString());
        ui.type(p, QString::fromUtf8(Password));
        QTest::keyClick(&ui.window(), Qt::Key_Return);

        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QTRY_COMPARE(tollivar::testing::focusedName(ui), QStringLiteral("filter"));
        QCOMPARE(text(username), QString());
        QCOMPARE(text(p), QString());
        verifyLook(username, false, "Username");
        verifyLook(p, false, "Master Password");
        QCOMPARE(text(widget(ui.login, "errortext")), QString());
        QCOMPARE(colour(widget(ui.login, "errortext"), "color"), colour(1, 1, 1));
        QCOMPARE(text(widget(ui.login, "user_check")), QString());
        QVERIFY(ui::signedInVault() && ui::signedInVault()->key() == DeriveKey(Password));
        QCOMPARE(ui::signedInVault()->user(), std::string(User));
        QVERIFY(Master_Password.empty());
    }

    // The last name that signed in waits in its input, the keyboard in the master password,
    // through a wrong password too; turned off in tollivar.ini, none is kept and the last is
    // forgotten.
    void theLastUserNameIsOfferedUnlessTurnedOff_data() {
        QTest::addColumn<QString>("settings"); // empty: no tollivar.ini
        QTest::addColumn<bool>("remembered");
        QTest::newRow("no name yet") << QString() << false;
        QTest::newRow("remembered") << QStringLiteral("[signIn]\n") << true;
        QTest::newRow("turned off")
            << QStringLiteral("[signIn]\nrememberUserName=false\n") << false;
    }

    void theLastUserNameIsOfferedUnlessTurnedOff() {
        QFETCH(QString, settings);
        QFETCH(bool, remembered);
        UiSession ui;
        QVERIFY(account::signUp(User, Password, Password));
        const VaultPaths paths = VaultPaths::current();
        const bool named = !settings.isEmpty();
        if (named) {
            // A name kept before the setting, which turning it off forgets.
            rememberUserName(paths, User);
            QVERIFY(rememberedUserName(paths));
            writeFileAtomically(paths.dataFile(files::Settings), settings.toStdString());
        }
        QVERIFY(ui.show());
        ui.runTimers();
        ui.root->setTransitionDuration(0.0);
        QQuickItem* username = widget(ui.login, "username");
        QCOMPARE(text(username), remembered ? QString::fromUtf8(User) : QString());
        QTRY_COMPARE(tollivar::testing::focusedName(ui),
                     remembered ? QStringLiteral("p") : QStringLiteral("username"));
        QCOMPARE(QFileInfo::exists(QString::fromStdString(signInStatePath(paths))), remembered);

        if (!remembered) {
            tollivar::testing::typeHere(ui, QString::fromUtf8(User));
            tollivar::testing::key(ui, Qt::Key_Tab);
        }
        tollivar::testing::typeHere(ui, QStringLiteral("wrong password"));
        tollivar::testing::key(ui, Qt::Key_Return);
        QCOMPARE(ui.root->current(), ui.login->name());
        QCOMPARE(text(username), QString::fromUtf8(User));

        setText(ui.login, "p", QString::fromUtf8(Password));
        tollivar::testing::key(ui, Qt::Key_Return);
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QCOMPARE(rememberedUserName(paths).has_value(), named == remembered);

        // Signed out, the screen offers the name again, or does not.
        ui::forgetSignedIn();
        ui.root->setCurrent(ui.login->name());
        QCOMPARE(text(username), named == remembered ? QString::fromUtf8(User) : QString());
    }

    void aSignInWithoutAnAccountLeadsToSignUp() {
        UiSession ui;
        QVERIFY(ui.show());
        QVERIFY(reachSignUp(ui) != nullptr);
        // Leaving the sign-up dialog by a click outside leaves the screen as it was.
        ui.clickOutside();
        QVERIFY(ui.top() == nullptr);

        ui.type(widget(ui.login, "username"), QString::fromUtf8(User));
        ui.type(widget(ui.login, "p"), QString::fromUtf8(Password));
        ui.click(widget(ui.login, "signin"));
        // With no account there is nothing to compare the entries with, so the screen offers the
        // sign-up instead of an error and empties both inputs.
        QVERIFY(ui.topIs("Sign-Up Screen"));
        QCOMPARE(text(widget(ui.login, "username")), QString());
        QCOMPARE(text(widget(ui.login, "p")), QString());
        QCOMPARE(text(widget(ui.login, "errortext")), QString());
        QCOMPARE(ui.root->current(), ui.login->name());
        QVERIFY(!ui::signedInVault());
    }

    void theSignUpButtonWithAnAccountOpensUserError() {
        UiSession ui;
        QVERIFY(account::signUp(User, Password, Password));
        QFile credentials(QString::fromStdString(FileHandling::HomeDir("Data1.dat")));
        QVERIFY(credentials.open(QIODevice::ReadOnly));
        const QByteArray before = credentials.readAll();
        // Closed so that it can be opened again at the end; a QFile that is still open refuses a
        // second open, and the new one reads from the start.
        credentials.close();
        QVERIFY(ui.show());
        ui.runTimers();

        ui.click(widget(ui.login, "signup"));
        QVERIFY(ui.topContent<UserError>() != nullptr);
        QVERIFY(ui.topIs("User Error Encountered!"));
        // Unlike the welcome, this dialog ignores a click outside and has to be closed by its
        // button.
        ui.clickOutside();
        QVERIFY(ui.topContent<UserError>() != nullptr);
        ui.click(widget(ui.topContent<UserError>(), "close"));
        QVERIFY(ui.top() == nullptr);
        QVERIFY(credentials.open(QIODevice::ReadOnly));
        // Comparing the whole content shows that the refused sign-up left the existing credentials
        // untouched, byte for byte.
        QCOMPARE(credentials.readAll(), before);
    }

    void passwordsAreHiddenUntilShownAndTabMovesBetweenInputs() {
        UiSession ui;
        // With an account no welcome opens to take the clicks and keys meant for the screen.
        QVERIFY(account::signUp(User, Password, Password));
        QVERIFY(ui.show());
        ui.runTimers();
        QQuickItem* username = widget(ui.login, "username");
        QQuickItem* p = widget(ui.login, "p");
        QCOMPARE(p->property("echoMode").toInt(), 2); // TextInput.Password
        ui.click(widget(p, "reveal"));
        QCOMPARE(p->property("echoMode").toInt(), 0); // TextInput.Normal
        ui.click(widget(p, "reveal"));
        QCOMPARE(p->property("echoMode").toInt(), 2);

        // Tab goes on past the password to the button, and Shift+Tab comes back.
        username->forceActiveFocus();
        QTest::keyClick(&ui.window(), Qt::Key_Tab);
        QVERIFY(p->hasActiveFocus());
        QTest::keyClick(&ui.window(), Qt::Key_Tab);
        QVERIFY(widget(ui.login, "signin")->hasActiveFocus());
        QTest::keyClick(&ui.window(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(&ui.window(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(username->hasActiveFocus());

        // The sign-up form is offered only where no vault files are.
        QVERIFY(QDir(QString::fromStdString(dataFolder())).removeRecursively());
        ui.login->signup_pop();
        auto* form = ui.topContent<SignUp_Pop>();
        QVERIFY(form != nullptr);
        widget(form, "user")->forceActiveFocus();
        for (const char* next : {"p1", "p2", "cancel", "signup", "user"}) {
            QTest::keyClick(&ui.window(), Qt::Key_Tab);
            QVERIFY2(widget(form, next)->hasActiveFocus(), next);
        }
        QCOMPARE(widget(form, "p1")->property("echoMode").toInt(), 2);
        QCOMPARE(widget(form, "p2")->property("echoMode").toInt(), 2);
    }
};

// Makes the application object and runs the slots. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(SignInTest)
#include "SignInTest.moc"
