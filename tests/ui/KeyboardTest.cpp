// The desktop program with the keyboard alone, through the real layout file: every screen
// and dialog gives the keyboard to its first input, Tab reaches every control in reading order
// and never leaves the newest dialog, which keeps the keyboard until it closes, Escape closes
// it, Enter moves through a form and then does what its main button does or presses the
// focused button, and secrets shown once are hidden again.
#include "DialogWalk.h"
#include "SignedIn.h"

#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/frame/MasterPassword.h"
#include "vault/GeneratorState.h"
#include "vault/VaultPaths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <algorithm>
#include <cctype>

using namespace tollivar;
using tollivar::testing::focusedName;
using tollivar::testing::key;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::tabTo;
using tollivar::testing::text;
using tollivar::testing::typeHere;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

QQuickItem* focused(UiSession& ui) {
    return ui.window().activeFocusItem();
}

// Stores entry, opens it from the list and tabs to its Edit button.
bool openAtEditButton(SignedIn& ui, const FieldList& entry) {
    SignedIn::store(entry);
    ui.main->refresh();
    ui.list->poppassword(0);
    return QTest::qWaitFor([&] { return ui.topIs("Entry Information"); }) &&
           tabTo(ui, "edittoggle");
}

// Whether a generated password holds one upper-case letter, lower-case letter, digit and
// symbol at least, and no space.
bool holdsEachKind(const std::string& password) {
    const auto any = [&](auto test) { return std::any_of(password.begin(), password.end(), test); };
    return any([](unsigned char c) { return std::isupper(c); }) &&
           any([](unsigned char c) { return std::islower(c); }) &&
           any([](unsigned char c) { return std::isdigit(c); }) &&
           any([](unsigned char c) { return std::ispunct(c); }) &&
           password.find(' ') == std::string::npos;
}

bool masked(QQuickItem* input) {
    return input->property("echoMode").toInt() == 2; // TextInput.Password
}

// Tab once, without waiting for a frame: nothing moves on a plain Tab but the focus.
void tab(UiSession& ui, bool forward = true) {
    QTest::keyClick(&ui.window(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
}

// Whether item lies in the dialog's frame.
bool inside(ui::Dialog* dialog, const QQuickItem* item) {
    QQuickItem* popup = testing::popupItem(dialog);
    return item != nullptr && (item == popup || popup->isAncestorOf(item));
}

// The controls of a dialog a user can reach, found in the item tree as laid out at opening.
QList<QQuickItem*> reachable(QQuickItem* item) {
    QList<QQuickItem*> found;
    if (!item->isVisible() || !item->isEnabled()) {
        return found;
    }
    if (item->activeFocusOnTab()) {
        return {item};
    }
    for (QQuickItem* child : item->childItems()) {
        found += reachable(child);
    }
    return found;
}

constexpr const char* User = "river otter";
constexpr const char* Password = "correct horse";

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Sign-up, which signs in, an entry with a generated password, the list, a search, an
    // edit, a backup, the sign-out and a sign-in with the remembered name, without a click.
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

        // The sign-up ends signed in, on the list with its filter; the main screen is a key away.
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QVERIFY(ui::signedInVault());
        QTRY_COMPARE(focusedName(ui), QStringLiteral("filter"));
        key(ui, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(ui.root->current(), QStringLiteral("Main"));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("description"));

        typeHere(ui, QStringLiteral("River Bank"));
        QVERIFY(tabTo(ui, "n"));
        QQuickItem* main = ui.root->get_screen(QStringLiteral("Main"));
        QCOMPARE(text(widget(main, "n")), QStringLiteral("20")); // as this computer remembers
        key(ui, Qt::Key_Return);                                 // generates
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
        QCOMPARE(focusedName(ui), QStringLiteral("description"));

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

        QVERIFY(tabTo(ui, "backup"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Backup Your Data"));
        QCOMPARE(focusedName(ui), QStringLiteral("backup")); // Create Backup, the default
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Backup Created!"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Backup Your Data"));
        key(ui, Qt::Key_Escape);
        QTRY_VERIFY(ui.top() == nullptr);
        for (const std::string& file : VaultPaths::current().backupFiles()) {
            QVERIFY(QFile::exists(QString::fromStdString(file)));
        }

        QVERIFY(tabTo(ui, "goback"));
        key(ui, Qt::Key_Return);
        QCOMPARE(ui.root->current(), QStringLiteral("Main"));
        QVERIFY(tabTo(ui, "signout"));
        key(ui, Qt::Key_Return);
        QTRY_COMPARE(ui.root->current(), QStringLiteral("login"));
        QVERIFY(!ui::signedInVault());

        // The name is remembered: the master password and Enter sign in again.
        QTRY_COMPARE(focusedName(ui), QStringLiteral("p"));
        QCOMPARE(text(widget(ui.login, "username")), QString::fromLatin1(User));
        typeHere(ui, Password);
        key(ui, Qt::Key_Return);
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QVERIFY(ui::signedInVault());
        QTRY_COMPARE(focusedName(ui), QStringLiteral("filter"));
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

    // A list longer than its view: Tab reaches every row in order, each brought into sight,
    // and Shift+Tab walks back from Close to the last row.
    void tabReachesEveryRowOfALongListInSight() {
        // A strong master password: a weak one would be listed before the rows.
        SignedIn ui(tollivar::testing::SignedInUser, "Xk9#mP2!vQ7@zL4$ river");
        QVERIFY(ui.showMain());
        constexpr int Rows = 40;
        for (int i = 0; i < Rows; ++i) {
            SignedIn::store({"Entry " + std::to_string(i), "otter", "shared", ""});
        }
        ui.main->refresh();
        ui.root->setCurrent(QStringLiteral("PassDisp"));
        ui.list->Password_Health();
        QTRY_VERIFY(ui.topIs("Password Health"));
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QQuickItem* view = widget(ui.top()->content(), "healthlist");
        QCOMPARE(view->property("count").toInt(), Rows);
        QCOMPARE(focusedName(ui), QStringLiteral("close"));
        key(ui, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(ui)->property("index").toInt(), Rows - 1);
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("close"));
        for (int i = 0; i < Rows; ++i) {
            key(ui, Qt::Key_Tab);
            QQuickItem* row = focused(ui);
            QCOMPARE(row->property("index").toInt(), i);
            const QPointF top = row->mapToItem(view, QPointF(0, 0));
            QVERIFY2(top.y() >= 0 && top.y() + row->height() <= view->height() + 0.5,
                     qPrintable(QString::number(i)));
        }
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("close"));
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

    // Each screen from its first input: Tab visits every control in reading order and wraps,
    // Shift+Tab walks the same way back. A screen is one more row.
    void tabWalksEveryScreenInReadingOrder_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("sign-in") << "login" << QStringList{"username", "p",       "signin",
                                                           "signup",   "welcome", "help"};
        QTest::newRow("main") << "Main"
                              << QStringList{"description", "username", "passw",    "notes",
                                             "add",         "n",        "generate", "passwgen",
                                             "use",         "copy",     "clear",    "share",
                                             "import",      "entries",  "signout"};
        QTest::newRow("entry list")
            << "PassDisp" << QStringList{"searchbar",   "share",        "import",   "backup",
                                         "mergebackup", "changemaster", "health",   "browsers",
                                         "goback",      "filter",       "entrylist"};
    }
    void tabWalksEveryScreenInReadingOrder() {
        QFETCH(QString, screen);
        QFETCH(QStringList, order);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store({"Bank", "otter", "sunshine", ""});
        ui.main->refresh(); // the entry list's rows
        ui.root->setCurrent(screen);
        QTRY_COMPARE(focusedName(ui), order.front());
        for (qsizetype i = 1; i <= order.size(); ++i) {
            tab(ui);
            QCOMPARE(focusedName(ui), order.at(i % order.size()));
        }
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            tab(ui, false);
            QCOMPARE(focusedName(ui), order.at(i));
        }
    }

    // Every dialog of the catalogue with the keyboard alone: it takes the keyboard at its
    // first input or default button; Tab reaches every control once and wraps without ever
    // leaving it, Shift+Tab walks back the same way; Escape closes it, through its close
    // button where only that closes it; Enter where no control takes it presses the default.
    void everyDialogWithTheKeyboardAlone_data() {
        QTest::addColumn<int>("row");
        const auto& all = ui::looks::all();
        for (std::size_t i = 0; i < all.size(); ++i) {
            QTest::newRow(qPrintable(testing::nameOf(all[i]))) << static_cast<int>(i);
        }
    }
    void everyDialogWithTheKeyboardAlone() {
        QFETCH(int, row);
        const ui::looks::Entry& entry = ui::looks::all().at(static_cast<std::size_t>(row));
        SignedIn ui;
        QVERIFY(ui.showMain());
        QQuickItem* beneath = widget(ui.main, "description");
        const QString what = testing::nameOf(entry);
        const QByteArray why = what.toUtf8();
        beneath->forceActiveFocus();
        ui::Dialog* dialog = testing::openFilled(ui, entry);
        ui::Content* content = dialog->content();
        QQuickItem* popup = testing::popupItem(dialog);
        QQuickItem* first =
            content->firstInput() ? content->firstInput() : content->defaultButton();
        QVERIFY2(first == nullptr || focused(ui) == first, why);
        QVERIFY2(inside(dialog, focused(ui)), why);

        // Rows of a view are made and dropped as it scrolls: a control is known by its
        // name, and a row by its index too.
        const auto where = [](QQuickItem* item) {
            QString name = QStringLiteral("<unnamed>");
            for (QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
                if (!at->objectName().isEmpty()) {
                    name = at->objectName();
                    break;
                }
            }
            const QVariant index = item->property("index");
            return index.isValid() ? name + QLatin1Char('#') + index.toString() : name;
        };
        QStringList controls;
        for (QQuickItem* control : reachable(popup)) {
            controls << where(control);
        }
        QStringList forward{where(focused(ui))};
        for (int i = 0; i < 60; ++i) {
            tab(ui);
            QVERIFY2(inside(dialog, focused(ui)), why);
            if (where(focused(ui)) == forward.front()) {
                break;
            }
            QVERIFY2(!forward.contains(where(focused(ui))), why); // once a round
            forward << where(focused(ui));
        }
        QCOMPARE(where(focused(ui)), forward.front());
        // Every row of a list, also those out of sight at first.
        for (QQuickItem* view : popup->findChildren<QQuickItem*>()) {
            if (view->inherits("QQuickItemView") && view->isVisible()) {
                for (int i = 0; i < view->property("count").toInt(); ++i) {
                    controls << view->objectName() + QLatin1Char('#') + QString::number(i);
                }
            }
        }
        controls.removeDuplicates();
        for (const QString& control : controls) {
            QVERIFY2(forward.contains(control), qPrintable(what + ": " + control));
        }
        for (qsizetype i = forward.size() - 1; i >= 0; --i) {
            tab(ui, false);
            QCOMPARE(where(focused(ui)), forward.at(i));
        }

        // Escape, as the openers connect the close button.
        auto* close = content->property("close").value<QQuickItem*>();
        std::unique_ptr<QSignalSpy> pressed;
        if (close != nullptr) {
            dialog->connectClose();
            pressed = std::make_unique<QSignalSpy>(close, SIGNAL(clicked()));
        }
        const bool autoDismiss = dialog->look().autoDismiss;
        QSignalSpy dismissed(dialog, &ui::Dialog::dismissed);
        key(ui, Qt::Key_Escape);
        QTRY_VERIFY2(dismissed.count() == 1, why);
        QVERIFY2(autoDismiss || pressed->count() == 1, why);
        QTRY_VERIFY2(ui.top() == nullptr, why);
        QVERIFY2(focused(ui) == beneath, why);

        ui::Dialog* again = testing::openFilled(ui, entry);
        if (QQuickItem* byDefault = again->content()->defaultButton()) {
            QSignalSpy defaultPressed(byDefault, SIGNAL(clicked()));
            again->frame()->property("contentItem").value<QQuickItem*>()->forceActiveFocus();
            key(ui, Qt::Key_Return);
            QVERIFY2(defaultPressed.count() == 1, why);
        }
        testing::closeEveryDialog(ui);
        QTRY_VERIFY2(ui.top() == nullptr, why);
    }

    // Enter on a focused button presses it as Space does: the Edit toggle toggles.
    void enterPressesTheFocusedButtonAsSpaceDoes_data() {
        QTest::addColumn<int>("press");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void enterPressesTheFocusedButtonAsSpaceDoes() {
        QFETCH(int, press);
        SignedIn ui;
        QVERIFY(ui.showMain());
        QVERIFY(openAtEditButton(ui, {"Bank", "otter", "sunshine", ""}));
        QQuickItem* toggle = focused(ui);
        key(ui, static_cast<Qt::Key>(press));
        QVERIFY(toggle->property("checked").toBool());
        QCOMPARE(focusedName(ui), QStringLiteral("title"));
        QVERIFY(tabTo(ui, "edittoggle"));
        key(ui, static_cast<Qt::Key>(press));
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(ui.topIs("Entry Information"));
    }

    // The notes of an entry take neither a tab nor a line break from the keyboard: Tab moves
    // on and back, Enter saves as it does in the other inputs.
    void theNotesTakeNoTabNorLineBreak() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QVERIFY(openAtEditButton(ui, {"Bank", "otter", "sunshine", "one"}));
        key(ui, Qt::Key_Space);
        QVERIFY(tabTo(ui, "notes"));
        QQuickItem* notes = focused(ui);
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("edittoggle"));
        key(ui, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(ui), notes);
        key(ui, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusedName(ui), QStringLiteral("copypassword"));
        key(ui, Qt::Key_Tab);
        QCOMPARE(text(notes), QStringLiteral("one"));
        key(ui, Qt::Key_End);
        typeHere(ui, QStringLiteral(" two"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Edit Confirmation"));
        QCOMPARE(text(notes), QStringLiteral("one two"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(SignedIn::stored().at(0).at(3), std::string("one two"));
    }

    // Enter alone never deletes: the delete confirmation opens at Cancel, its default, and
    // Enter backs out; Yes is a Tab away.
    void enterOnTheDeleteConfirmationDeletesNothing() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        const FieldList entry{"Bank", "otter", "sunshine", ""};
        QVERIFY(openAtEditButton(ui, entry));
        QVERIFY(tabTo(ui, "delete"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Delete Confirmation"));
        QCOMPARE(focusedName(ui), QStringLiteral("close"));
        QCOMPARE(ui.top()->content()->defaultButton(), focused(ui));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        ui.runTimers();
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{entry});

        QVERIFY(tabTo(ui, "delete"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Delete Confirmation"));
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("yes"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.top() == nullptr);
        ui.runTimers();
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{});
    }

    // A dialog opened while the one beneath closes keeps the keyboard: Enter on "Entry Not
    // Stored" closes it and never reaches Save of the entry dialog.
    void aDialogOpenedAsAnotherClosesKeepsTheKeyboard() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QVERIFY(openAtEditButton(ui, {"Bank", "otter", "sunshine", ""}));
        key(ui, Qt::Key_Space);
        QCOMPARE(focusedName(ui), QStringLiteral("title"));
        focused(ui)->setProperty("text", QStringLiteral("Caf\u00e9"));
        key(ui, Qt::Key_Return); // Save
        QTRY_VERIFY(ui.topIs("Edit Confirmation"));
        key(ui, Qt::Key_Return); // Yes
        QTRY_VERIFY(ui.topIs("Entry Not Stored"));
        QVERIFY(inside(ui.top(), focused(ui)));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(ui.root->openDialogs().size(), 1);
        QVERIFY(inside(ui.top(), focused(ui)));
        QCOMPARE(SignedIn::stored().at(0).at(0), std::string("Bank"));
    }

    // Ctrl+N, the title, Tab, the user name, Ctrl+G and Enter: the entry is stored with a
    // generated password, which showed masked with its strength meanwhile.
    void aNewEntryWithAGeneratedPasswordFromTheKeys() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QVERIFY(tabTo(ui, "entries"));
        key(ui, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(focusedName(ui), QStringLiteral("description"));
        typeHere(ui, QStringLiteral("River Bank"));
        key(ui, Qt::Key_Tab);
        typeHere(ui, QStringLiteral("otter"));
        key(ui, Qt::Key_G, Qt::ControlModifier);
        QQuickItem* passw = widget(ui.main, "passw");
        QCOMPARE(text(passw).size(), 20);
        QVERIFY(masked(passw));
        QVERIFY(widget(ui.main, "passwstrength")->isVisible());
        QCOMPARE(focusedName(ui), QStringLiteral("notes")); // where Enter adds
        const std::string generated = text(passw).toStdString();
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("New Entry Added!"));
        QCOMPARE(SignedIn::stored(),
                 (std::vector<FieldList>{{"River Bank", "otter", generated, ""}}));
        QVERIFY2(holdsEachKind(generated), generated.c_str());

        // From the title or the notes the keyboard stays; each press is a fresh password.
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.top() == nullptr);
        QCOMPARE(focusedName(ui), QStringLiteral("description"));
        key(ui, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(focusedName(ui), QStringLiteral("description"));
        const QString first = text(passw);
        QVERIFY(tabTo(ui, "notes"));
        key(ui, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(focusedName(ui), QStringLiteral("notes"));
        QVERIFY(text(passw) != first);
        QCOMPARE(text(passw).size(), 20);
    }

    // In the entry dialog Ctrl+G does nothing while viewing; while editing it puts a password
    // of the remembered length in the password, masked as it is, and Save stores it.
    void ctrlGInTheEntryDialogWhileEditing() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        rememberGeneratorLength(VaultPaths::current(), 30);
        QVERIFY(openAtEditButton(ui, {"Bank", "otter", "sunshine", ""}));
        auto* entry = ui.topContent<passwordpopup>();
        QQuickItem* password = widget(entry, "password");
        key(ui, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(text(password), QStringLiteral("sunshine"));
        QVERIFY(!widget(entry, "generate")->isVisible());

        key(ui, Qt::Key_Space); // Edit
        QCOMPARE(focusedName(ui), QStringLiteral("title"));
        QVERIFY(widget(entry, "generate")->isVisible());
        key(ui, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(focusedName(ui), QStringLiteral("title"));
        const std::string generated = text(password).toStdString();
        QCOMPARE(generated.size(), std::size_t{30});
        QVERIFY2(holdsEachKind(generated), generated.c_str());
        QVERIFY(masked(password));
        key(ui, Qt::Key_Return); // Save
        QTRY_VERIFY(ui.topIs("Edit Confirmation"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(SignedIn::stored(), (std::vector<FieldList>{{"Bank", "otter", generated, ""}}));
    }

    // After an add the next entry starts at its title, however the add was made.
    void afterAnAddTheTitleHasTheKeyboard_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Enter in the last input") << false;
        QTest::newRow("the Add button") << true;
    }
    void afterAnAddTheTitleHasTheKeyboard() {
        QFETCH(bool, byButton);
        SignedIn ui;
        QVERIFY(ui.showMain());
        for (const char* title : {"First", "Second"}) { // the first opens a dialog
            widget(ui.main, "description")->forceActiveFocus();
            typeHere(ui, QString::fromLatin1(title));
            QVERIFY(tabTo(ui, "passw"));
            typeHere(ui, QStringLiteral("pebble77"));
            QVERIFY(tabTo(ui, byButton ? "add" : "notes"));
            key(ui, Qt::Key_Return);
            ui.runTimers();
            if (ui.topIs("New Entry Added!")) {
                key(ui, Qt::Key_Escape);
                QTRY_VERIFY(ui.top() == nullptr);
            }
            QCOMPARE(focusedName(ui), QStringLiteral("description"));
        }
        QCOMPARE(SignedIn::stored().size(), std::size_t{2});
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
