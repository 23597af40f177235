// The window's own keys, Ctrl+L and Ctrl+N, through the real layout file: they reach past a
// modal dialog where they apply, and change nothing where they do not.
#include "SignedIn.h"

#include "ui/frame/Content.h"
#include "ui/frame/MasterPassword.h"

#include <algorithm>
#include <functional>

using namespace tollivar;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::widget;

namespace {

const FieldList Bank{"Bank", "kingfisher", "fish123", "river mouth"};

void ctrl(SignedIn& ui, Qt::Key key) {
    QTest::keyClick(&ui.window(), key, Qt::ControlModifier);
    QTest::qWait(2 * ui::Clock::FrameMilliseconds);
}

QQuickItem* focused(SignedIn& ui) {
    return ui.window().activeFocusItem();
}

// Shows the sign-in screen of an account, signed out.
bool showSignedOut(SignedIn& ui) {
    ui::signedInVault().reset();
    if (!ui.show()) {
        return false;
    }
    ui.runTimers();
    ui.root->setTransitionDuration(0.0);
    return ui.root->current() == QStringLiteral("login");
}

// Whether an item drawn in the window, tooltips included, shows a text holding part.
bool showsText(QQuickItem* item, const QString& part) {
    if (!item->isVisible()) {
        return false;
    }
    if (item->property("text").toString().contains(part)) {
        return true;
    }
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&part](QQuickItem* child) { return showsText(child, part); });
}

using Setup = std::function<void(SignedIn&)>;

} // namespace

Q_DECLARE_METATYPE(Setup)

class ShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    // What the sign-out wipes is the sign-out test's; here, that the key gets there.
    void ctrlLSignsOutFromAnyScreenAndDialog_data() {
        QTest::addColumn<Setup>("setup");
        QTest::newRow("the main screen") << Setup([](SignedIn&) {});
        QTest::newRow("the entry list") << Setup([](SignedIn& ui) {
            ui.main->refresh();
            ui.root->setCurrent(QStringLiteral("PassDisp"));
        });
        QTest::newRow("an entry over the list") << Setup([](SignedIn& ui) {
            ui.main->refresh();
            ui.root->setCurrent(QStringLiteral("PassDisp"));
            ui.list->poppassword(0);
        });
        QTest::newRow("typing in a dialog's input") << Setup([](SignedIn& ui) {
            ui.press(widget(ui.main, "share"));
            QVERIFY(ui.topIs("Authentication Prompt"));
            ui.type(widget(ui.top()->content(), "p"), QStringLiteral("half typ"));
        });
    }
    void ctrlLSignsOutFromAnyScreenAndDialog() {
        QFETCH(Setup, setup);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        setup(ui);

        ctrl(ui, Qt::Key_L);
        QVERIFY(!ui::signedInVault());
        QCOMPARE(ui.root->current(), QStringLiteral("login"));
        QTRY_VERIFY(ui.root->openDialogs().isEmpty());
        QCOMPARE(ui.top(), nullptr);
    }

    void ctrlNFocusesTheNewEntrysTitle_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("the main screen") << "Main";
        QTest::newRow("the entry list") << "PassDisp";
    }
    void ctrlNFocusesTheNewEntrysTitle() {
        QFETCH(QString, from);
        SignedIn ui;
        QVERIFY(ui.showMain());
        ui.type(widget(ui.main, "description"), QStringLiteral("Bank"));
        ui.type(widget(ui.main, "notes"), QStringLiteral("half"));
        if (from == QStringLiteral("PassDisp")) {
            // As "View Entries" goes there; the list keeps what the main screen had typed.
            ui.root->setCurrent(from);
            widget(ui.list, "searchbar")->forceActiveFocus();
        }

        ctrl(ui, Qt::Key_N);
        QCOMPARE(ui.root->current(), QStringLiteral("Main"));
        QCOMPARE(focused(ui), widget(ui.main, "description"));
        // Nothing typed is lost, and the key typed nothing.
        QCOMPARE(text(widget(ui.main, "description")), QStringLiteral("Bank"));
        QCOMPARE(text(widget(ui.main, "notes")), QStringLiteral("half"));
    }

    void theirControlsTellTheKeysOnHover_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tip");
        QTest::newRow("Sign Out") << "signout"
                                  << "Sign out and lock the vault (Ctrl+L)";
        QTest::newRow("Add Entry") << "add"
                                   << "Store this entry. Ctrl+N starts a new one.";
    }
    void theirControlsTellTheKeysOnHover() {
        QFETCH(QString, control);
        QFETCH(QString, tip);
        SignedIn ui;
        QVERIFY(ui.showMain());
        QQuickItem* contents = ui.window().contentItem();
        QVERIFY(!showsText(contents, tip));

        QQuickItem* button = widget(ui.main, qPrintable(control));
        QTest::mouseMove(
            &ui.window(),
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_VERIFY(showsText(contents, tip));
    }

    // Signed out, or under a dialog that has the keyboard, the keys leave everything as it was.
    void keysThatDoNotApplyChangeNothing_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<Setup>("setup");
        const Setup help = [](SignedIn& ui) {
            ui.click(widget(ui.login, "help"));
            QTRY_VERIFY(ui.topIs("Help"));
        };
        const Setup typing = [](SignedIn& ui) {
            ui.type(widget(ui.login, "username"), QStringLiteral("river"));
        };
        const Setup prompt = [](SignedIn& ui) {
            ui.press(widget(ui.main, "import"));
            QVERIFY(ui.topIs("Authentication Prompt"));
            ui.type(widget(ui.top()->content(), "username"), QStringLiteral("river"));
        };
        QTest::newRow("Ctrl+L signed out, in Help") << Qt::Key_L << false << help;
        QTest::newRow("Ctrl+L signed out, typing") << Qt::Key_L << false << typing;
        QTest::newRow("Ctrl+N signed out, typing") << Qt::Key_N << false << typing;
        QTest::newRow("Ctrl+N under a dialog") << Qt::Key_N << true << prompt;
    }
    void keysThatDoNotApplyChangeNothing() {
        QFETCH(Qt::Key, key);
        QFETCH(bool, signedIn);
        QFETCH(Setup, setup);
        SignedIn ui;
        QVERIFY(signedIn ? ui.showMain() : showSignedOut(ui));
        setup(ui);
        const QString screen = ui.root->current();
        ui::Dialog* dialog = ui.top();
        QQuickItem* focus = focused(ui);
        QVERIFY(focus != nullptr);
        const QString typed = focus->property("text").toString();

        ctrl(ui, key);
        QCOMPARE(ui.root->current(), screen);
        QCOMPARE(ui.top(), dialog);
        QCOMPARE(focused(ui), focus);
        QCOMPARE(focus->property("text").toString(), typed);
        QCOMPARE(static_cast<bool>(ui::signedInVault()), signedIn);
    }
};

QTEST_MAIN(ShortcutsTest)
#include "ShortcutsTest.moc"
