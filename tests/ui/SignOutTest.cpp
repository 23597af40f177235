// What the sign-out leaves in what the interface keeps: no vault, no master password, no entry
// text or common password in a dialog, a model, an input or deferred work. Looked at through
// the interface's own widgets and accessors, never in the process's memory.
#include "SignedIn.h"

#include "ui/app/AutoLock.h"
#include "ui/app/TollivarApp.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/dialogs/ShareContents.h"
#include "ui/frame/MasterPassword.h"
#include "ui/widgets/Widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <functional>

using namespace tollivar;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::SignedInPassword;
using tollivar::testing::SignedInUser;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

// One password for both, so that the health dialog lists both.
const FieldList Bank{"Bank", "kingfisher", "fish123", "river mouth"};
const FieldList Mail{"Mail", "heron@lake.example", "fish123", "pebble beach"};
const QString Common = QStringLiteral("twelve chars");
const QString Typed = QStringLiteral("kettle-drum-9");
const QString NewMaster = QStringLiteral("a new master password");

// The texts that no widget may hold after the sign-out; titles are left out, as the health
// dialog's rows may name them until Qt deletes the closed dialog.
QStringList secrets() {
    QStringList all{QString::fromLatin1(SignedInPassword), Common, Typed, NewMaster};
    for (const FieldList& entry : {Bank, Mail}) {
        for (std::size_t field = 1; field < entry.size(); ++field) {
            all << QString::fromStdString(entry[field]);
        }
    }
    return all;
}

// Each widget under the screen manager, dialogs included, whose text holds a secret.
QStringList widgetsHoldingSecrets(Screen_Manager* root) {
    QStringList found;
    for (QQuickItem* item : root->findChildren<QQuickItem*>()) {
        const QString shown = item->property("text").toString();
        for (const QString& secret : secrets()) {
            if (!shown.isEmpty() && shown.contains(secret)) {
                found << item->objectName() + QStringLiteral(" holds ") + secret;
            }
        }
    }
    return found;
}

// Signs in on the sign-in screen, as the user does, then goes on to the main screen.
void signInByHand(SignedIn& ui) {
    ui::signedInVault().reset();
    QVERIFY(ui.show());
    ui.runTimers();
    ui.root->setTransitionDuration(0.0);
    ui.type(widget(ui.login, "username"), QString::fromLatin1(SignedInUser));
    ui.type(widget(ui.login, "p"), QString::fromLatin1(SignedInPassword));
    ui.click(widget(ui.login, "signin"));
    QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
    QVERIFY(ui::signedInVault());
    ui.root->setCurrent(QStringLiteral("Main"));
}

// Signs in again in the share or import dialog on top.
void signInAgain(SignedIn& ui) {
    QObject* content = ui.top()->content();
    setText(content, "username", QString::fromLatin1(SignedInUser));
    setText(content, "p", QString::fromLatin1(SignedInPassword));
    ui.press(widget(content, "authenticate"));
}

using SignOut = std::function<void(SignedIn&)>;

} // namespace

Q_DECLARE_METATYPE(SignOut)

class SignOutTest : public QObject {
    Q_OBJECT

private slots:
    void signingOutWipesWhatTheInterfaceKeeps_data() {
        QTest::addColumn<SignOut>("signOut");
        QTest::newRow("the Sign Out button's call") << SignOut([](SignedIn& ui) {
            ui.main->sign_out();
            ui.root->setCurrent(QStringLiteral("login"));
        });
        QTest::newRow("the automatic sign-out")
            << SignOut([](SignedIn& ui) { ui.app().autoLock()->lockNow(); });
        QTest::newRow("Ctrl+L") << SignOut(
            [](SignedIn& ui) { QTest::keyClick(&ui.window(), Qt::Key_L, Qt::ControlModifier); });
    }
    void signingOutWipesWhatTheInterfaceKeeps() {
        QFETCH(SignOut, signOut);
        SignedIn ui;
        signInByHand(ui);
        SignedIn::store(Bank);
        SignedIn::store(Mail);
        setText(ui.main, "passw", Typed);

        // The chooser of a share, with its common password typed but not yet used.
        ui.press(widget(ui.main, "share"));
        signInAgain(ui);
        auto* chooser = ui.topContent<Choose_Export>();
        QVERIFY(chooser != nullptr);
        setText(chooser, "commonpassw", Common);

        // A change of master password, typed but not yet made.
        ui.list->Change_Master_Password();
        QVERIFY(ui.topIs("Change Master Password"));
        setText(ui.top()->content(), "current", QString::fromLatin1(SignedInPassword));
        setText(ui.top()->content(), "p1", NewMaster);
        setText(ui.top()->content(), "p2", NewMaster);

        // Password Health over the list, and an entry it opens, whose password is copied.
        ui.list->Password_Health();
        QPointer<Password_Health> health = ui.topContent<Password_Health>();
        QVERIFY(health != nullptr);
        QCOMPARE(health->count(), 2);
        health->open_entry(0);
        QPointer<ui::EntryPopup> entry = ui.topContent<passwordpopup>();
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->stored().at(2), std::string("fish123"));
        ui.press(widget(entry, "copypassword"));
        const QString shownBefore = widgetsHoldingSecrets(ui.root).join('\n');
        for (const QString& secret : {Common, Typed, NewMaster, QStringLiteral("fish123")}) {
            QVERIFY2(shownBefore.contains(secret), qPrintable(secret + " is not shown before"));
        }

        signOut(ui);
        // At once, while Qt has yet to delete the closed dialogs.
        QVERIFY(!ui::signedInVault());
        QVERIFY(Master_Password.empty());
        QVERIFY(ui::signedInWork().children().isEmpty());
        QVERIFY(ui.list->entries().records().empty());
        QVERIFY(!entry || entry->stored().empty());
        QVERIFY(!health || (health->count() == 0 && health->entries()->rowCount() == 0));
        QCOMPARE(widgetsHoldingSecrets(ui.root), QStringList());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        // Then the dialogs go.
        QTRY_VERIFY(!entry && !health);
        QVERIFY(ui.top() == nullptr);
        QCOMPARE(ui.root->current(), QStringLiteral("login"));
    }

    // Work that waits on the clock with texts taken from a closed dialog: the sign-out wipes
    // them, and the work never runs without the vault it was meant for.
    void deferredWorkDiesWithTheSignOut_data() {
        QTest::addColumn<SignOut>("start");
        QTest::newRow("an import after its common password") << SignOut([](SignedIn& ui) {
            ui.press(widget(ui.main, "import"));
            signInAgain(ui);
            setText(ui.top()->content(), "commonpassw", Common);
            ui.press(widget(ui.top()->content(), "submit"));
        });
        QTest::newRow("a confirmed delete") << SignOut([](SignedIn& ui) {
            ui.main->refresh();
            ui.list->poppassword(0);
            ui.press(widget(ui.top()->content(), "delete"));
            ui.press(widget(ui.top()->content(), "yes"));
        });
    }
    void deferredWorkDiesWithTheSignOut() {
        QFETCH(SignOut, start);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        start(ui);
        QCOMPARE(ui::signedInWork().children().size(), 1);
        QVERIFY(!ui.root->clock().idle());

        ui.main->sign_out();
        QVERIFY(ui::signedInWork().children().isEmpty());
        QCOMPARE(widgetsHoldingSecrets(ui.root), QStringList());
        ui.runTimers();
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        // Run after the sign-out, it would have told of a vault it could not reach.
        QCOMPARE(ui.top() != nullptr ? ui.top()->look().title : QString(), QString());
    }

    // The wipe writes only characters that its own string alone holds: a text shared with an
    // input or another string is let go, never changed under its owner.
    void aWipeLeavesASharedTextAsItIs() {
        const QString shown = QString::fromLatin1("fish123");
        QString copy = shown;
        ui::wipe(copy);
        QVERIFY(copy.isEmpty());
        QCOMPARE(shown, QStringLiteral("fish123"));

        const QByteArray bytes = shown.toUtf8();
        QByteArray copiedBytes = bytes;
        ui::wipe(copiedBytes);
        QVERIFY(copiedBytes.isEmpty());
        QCOMPARE(bytes, QByteArray("fish123"));

        UiSession ui;
        QQuickItem* p = widget(ui.login, "p");
        setText(ui.login, "p", Typed);
        const QString read = text(p);
        ui::clearSecret(*p);
        QCOMPARE(text(p), QString());
        QCOMPARE(read, Typed);
    }
};

QTEST_MAIN(SignOutTest)
#include "SignOutTest.moc"
