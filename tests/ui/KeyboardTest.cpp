// The desktop program with the keyboard alone, through the real layout file: every screen
// and dialog gives the keyboard to its first input, Enter moves through a form and then does
// what its main button does, and secrets shown once are hidden again.
#include "SignedIn.h"

#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/frame/MasterPassword.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace tollivar;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

QQuickItem* focused(UiSession& ui) {
    return ui.window().activeFocusItem();
}

QString focusedName(UiSession& ui) {
    // Inputs and buttons may carry inner items; the named one is the control itself.
    for (QQuickItem* item = focused(ui); item != nullptr; item = item->parentItem()) {
        if (!item->objectName().isEmpty()) {
            return item->objectName();
        }
    }
    return QStringLiteral("<nothing>");
}

void key(UiSession& ui, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&ui.window(), k, modifiers);
    QTest::qWait(2 * ui::Clock::FrameMilliseconds);
}

void typeHere(UiSession& ui, const QString& typed) {
    for (const QChar c : typed) {
        QTest::keyClick(&ui.window(), static_cast<char>(c.unicode()));
    }
}

// Presses Tab until the control named so has the keyboard; false when it never does.
bool tabTo(UiSession& ui, const char* name) {
    for (int i = 0; i < 40; ++i) {
        if (focusedName(ui) == QLatin1String(name)) {
            return true;
        }
        key(ui, Qt::Key_Tab);
    }
    return false;
}

constexpr const char* User = "river otter";
constexpr const char* Password = "correct horse";

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Sign-up, sign-in, an entry with a generated password, the list, a search, an edit and
    // the sign-out, without a click.
    void theWholeRoundWithTheKeyboardAlone() {
        UiSession ui;
        QVERIFY(ui.show());
        ui.runTimers();
        QVERIFY(ui.topIs(""));
        key(ui, Qt::Key_Return); // Continue of the welcome
        QTRY_VERIFY(ui.topIs("Sign-Up Screen"));
        QCOMPARE(focusedName(ui), QStringLiteral("user"));
        typeHere(ui, User);
        key(ui, Qt::Key_Return);
        QCOMPARE(focusedName(ui), QStringLiteral("p1"));
        typeHere(ui, Password);
        key(ui, Qt::Key_Return);
        QCOMPARE(focusedName(ui), QStringLiteral("p2"));
        typeHere(ui, Password);
        key(ui, Qt::Key_Return);
        ui.runTimers();
        QVERIFY(ui.topIs("Success!"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.top() == nullptr);

        QCOMPARE(focusedName(ui), QStringLiteral("username"));
        typeHere(ui, User);
        key(ui, Qt::Key_Return);
        QCOMPARE(focusedName(ui), QStringLiteral("p"));
        QCOMPARE(ui.root->current(), QStringLiteral("login"));
        typeHere(ui, Password);
        key(ui, Qt::Key_Return);
        QCOMPARE(ui.root->current(), QStringLiteral("Main"));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("description"));

        typeHere(ui, QStringLiteral("River Bank"));
        QVERIFY(tabTo(ui, "n"));
        typeHere(ui, QStringLiteral("20"));
        key(ui, Qt::Key_Return); // generates
        QQuickItem* main = ui.root->get_screen(QStringLiteral("Main"));
        const QString generated = text(widget(main, "passwgen"));
        QCOMPARE(generated.size(), 20);
        QVERIFY(tabTo(ui, "use"));
        key(ui, Qt::Key_Space);
        QCOMPARE(text(widget(main, "passw")), generated);
        QVERIFY(tabTo(ui, "notes"));
        typeHere(ui, QStringLiteral("checking"));
        key(ui, Qt::Key_Return); // the last input adds
        QTRY_VERIFY(ui.topIs("New Entry Added!"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.top() == nullptr);
        QCOMPARE(text(widget(main, "description")), QString());

        QVERIFY(tabTo(ui, "entries"));
        key(ui, Qt::Key_Return);
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("searchbar"));
        typeHere(ui, QStringLiteral("river bank"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Search result"));
        QCOMPARE(focusedName(ui), QStringLiteral("close")); // the default: nothing changes
        QVERIFY(tabTo(ui, "edittoggle"));
        key(ui, Qt::Key_Space);
        QCOMPARE(focusedName(ui), QStringLiteral("title"));
        typeHere(ui, QStringLiteral(" Two"));
        key(ui, Qt::Key_Return); // Save is the default while editing
        QTRY_VERIFY(ui.topIs("Edit Confirmation"));
        key(ui, Qt::Key_Return); // Yes
        QTRY_VERIFY(ui.topIs("Search result"));
        QCOMPARE(ui.topContent<search_popup>()->status(), QStringLiteral("Entry saved."));
        QCOMPARE(SignedIn::stored().at(0).at(0), std::string("River Bank Two"));
        key(ui, Qt::Key_Escape); // a dialog a click outside closes
        QTRY_VERIFY(ui.top() == nullptr);

        QVERIFY(tabTo(ui, "goback"));
        key(ui, Qt::Key_Return);
        QCOMPARE(ui.root->current(), QStringLiteral("Main"));
        QVERIFY(tabTo(ui, "signout"));
        key(ui, Qt::Key_Return);
        QTRY_COMPARE(ui.root->current(), QStringLiteral("login"));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("username"));
        QVERIFY(!ui::signedInVault());
    }

    // Password Health from the entry list: Tab reaches its rows and Enter opens one.
    void passwordHealthWithTheKeyboardAlone() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store({"Bank", "otter", "sunshine", ""});
        SignedIn::store({"Mail", "otter", "pebble77", ""});
        ui.main->refresh();
        ui.root->setCurrent(QStringLiteral("PassDisp"));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("searchbar"));
        QVERIFY(tabTo(ui, "health"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Password Health"));
        auto* health = ui.topContent<Password_Health>();
        QCOMPARE(focusedName(ui), QStringLiteral("close"));
        QVERIFY(tabTo(ui, "healthlist"));
        const int row = focused(ui)->property("index").toInt();
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(ui.topContent<passwordpopup>()->stored(),
                 SignedIn::stored().at(static_cast<std::size_t>(health->position(row))));
        key(ui, Qt::Key_Return); // Close, the default
        QTRY_VERIFY(ui.topIs("Password Health"));
        key(ui, Qt::Key_Escape);
        QTRY_VERIFY(ui.top() == nullptr);
    }

    // Enter in the user name goes on to the password, so an empty password never signs in;
    // an error dialog gives the keyboard back to the input at fault.
    void enterMovesOnAndTheKeyboardReturnsToTheInputAtFault() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QQuickItem* main = ui.main;
        widget(main, "description")->forceActiveFocus();
        typeHere(ui, QStringLiteral("ab"));
        for (const char* next : {"username", "passw", "notes"}) {
            key(ui, Qt::Key_Return);
            QCOMPARE(focusedName(ui), QString::fromLatin1(next));
        }
        key(ui, Qt::Key_Return); // adds: the title is too short
        QTRY_VERIFY(ui.topIs("Entry Error!"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.top() == nullptr);
        QCOMPARE(focusedName(ui), QStringLiteral("description"));

        widget(main, "n")->forceActiveFocus();
        typeHere(ui, QStringLiteral("7"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Error!"));
        key(ui, Qt::Key_Escape); // only its button closes it: Escape presses that
        QTRY_VERIFY(ui.top() == nullptr);
        QCOMPARE(focusedName(ui), QStringLiteral("n"));
    }

    void theUserNameAloneNeverSignsIn() {
        UiSession ui;
        QVERIFY(account::signUp(User, Password, Password));
        QVERIFY(ui.show());
        ui.runTimers();
        QCOMPARE(focusedName(ui), QStringLiteral("username"));
        typeHere(ui, User);
        key(ui, Qt::Key_Return);
        QCOMPARE(ui.root->current(), QStringLiteral("login"));
        QCOMPARE(text(widget(ui.login, "errortext")), QString());
        QCOMPARE(focusedName(ui), QStringLiteral("p"));
    }

    // A shown secret is hidden again when its input is emptied, when the screen changes and
    // at sign-out.
    void aShownSecretIsHiddenAgain() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QQuickItem* passw = widget(ui.main, "passw");
        const auto hidden = [](QQuickItem* input) {
            return input->property("echoMode").toInt() == 2; // TextInput.Password
        };
        const auto show = [&](QQuickItem* input) {
            input->setProperty("text", QStringLiteral("secret"));
            widget(input, "reveal")->setProperty("checked", true);
            QVERIFY(!hidden(input));
        };

        show(passw);
        passw->setProperty("text", QString());
        QVERIFY2(hidden(passw), "emptied");

        show(passw);
        ui.root->setCurrent(QStringLiteral("PassDisp"));
        QVERIFY2(hidden(passw), "screen changed");
        ui.root->setCurrent(QStringLiteral("Main"));

        show(passw);
        setText(ui.main, "description", QStringLiteral("A title"));
        ui.click(widget(ui.main, "add"));
        ui.runTimers();
        while (ui.top() != nullptr) {
            ui.top()->dismiss();
        }
        QVERIFY2(hidden(passw), "after the add");

        QQuickItem* p = widget(ui.login, "p");
        show(p);
        show(passw);
        ui.click(widget(ui.main, "signout"));
        QTRY_COMPARE(ui.root->current(), QStringLiteral("login"));
        QVERIFY2(hidden(passw), "signed out");
        QVERIFY2(hidden(p), "the sign-in screen entered again");
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
