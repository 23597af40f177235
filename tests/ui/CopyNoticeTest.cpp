// The notice of a copy: what was copied and when the clipboard clears, counted down, over
// every screen and dialog, and then that it cleared; never the copied text.
#include "SignedIn.h"

#include "ui/app/TollivarApp.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/Content.h"
#include "ui/frame/CopyNotice.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>

using namespace tollivar;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::widget;

namespace {

// Fields stand in the order title, user name, password, notes. The copy test compares the notice
// with whatever reached the clipboard, not with these values.
const FieldList Bank{"Bank", "kingfisher", "fish123", "river mouth"};

// An empty string stands for no notice at the moment.
QString notice(SignedIn& ui) {
    return ui.app().copyNotice()->text();
}

// Searches from the window's root item, not from a screen or dialog. The lookup has to succeed,
// since its result is dereferenced at once to reach the parent, the item the tests measure and
// compare in depth.
QQuickItem* shownNotice(SignedIn& ui) {
    return widget(ui.window().contentItem(), "copynotice")->parentItem();
}

// A control of the test's own, to see whether a press reaches it.
class PressProbe : public QQuickItem {
public:
    explicit PressProbe(QQuickItem* parent) : QQuickItem(parent) {
        // A QQuickItem accepts no mouse buttons by default, so without this the probe would count
        // nothing, whatever the notice let through.
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        // Accepting ends the delivery here, so the press does not travel on to items further down.
        event->accept();
    }
};

// Whether a is drawn above b: compared where their lines of parents meet.
bool drawnAbove(QQuickItem* a, QQuickItem* b) {
    // Climbs from a, and for each step from b, until two different items share a parent; their z
    // decides. With z 2 on a's side and 1 on b's the answer is true. Equal z gives false, since
    // sibling order is not looked at, and so does one item lying inside the other. The null check
    // keeps two parentless roots from passing for siblings.
    for (QQuickItem* x = a; x != nullptr; x = x->parentItem()) {
        for (QQuickItem* y = b; y != nullptr; y = y->parentItem()) {
            if (x->parentItem() != nullptr && x->parentItem() == y->parentItem() && x != y) {
                return x->z() > y->z();
            }
        }
    }
    return false;
}

using Copy = std::function<void(SignedIn&)>;

void copyFromEntry(SignedIn& ui, const char* button) {
    SignedIn::store(Bank);
    // The list is refreshed after the store and before row 0 is opened, so that the row exists;
    // the button is then looked up in the dialog this opened.
    ui.main->refresh();
    ui.root->setCurrent(QStringLiteral("PassDisp"));
    ui.list->poppassword(0);
    ui.press(widget(ui.top()->content(), button));
}

} // namespace

// Lets the function type travel through the test's data columns and QFETCH, which work on
// meta-types. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Copy)

class CopyNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void aCopySaysWhatAndWhenItClears_data() {
        QTest::addColumn<Copy>("copy");
        QTest::addColumn<QString>("what");
        QTest::newRow("the generated password") << Copy([](SignedIn& ui) {
            setText(ui.main, "n", QStringLiteral("16"));
            ui.press(widget(ui.main, "generate"));
            ui.press(widget(ui.main, "copy"));
        }) << "Generated password";
        QTest::newRow("an entry's password")
            << Copy([](SignedIn& ui) { copyFromEntry(ui, "copypassword"); }) << "Password";
        QTest::newRow("an entry's user name")
            << Copy([](SignedIn& ui) { copyFromEntry(ui, "copyusername"); }) << "User name";
    }
    void aCopySaysWhatAndWhenItClears() {
        QFETCH(Copy, copy);
        QFETCH(QString, what);
        SignedIn ui;
        QVERIFY(ui.showMain());
        QCOMPARE(notice(ui), QString());

        copy(ui);
        const QString copied = QGuiApplication::clipboard()->text();
        // Every string contains the empty one, so an empty clipboard has to be caught before the
        // check that the notice does not hold the copied text.
        QVERIFY(!copied.isEmpty());
        QCOMPARE(notice(ui), what + QStringLiteral(" copied. The clipboard clears in 30 seconds."));
        QVERIFY(!notice(ui).contains(copied));
        // Over the entry dialog it was copied from, where there is one.
        if (ui.top() != nullptr) {
            QVERIFY(shownNotice(ui)->isVisible());
            QVERIFY(drawnAbove(shownNotice(ui), widget(ui.top()->content(), "close")));
        }

        ui::Clock::advance(2.0);
        QCOMPARE(notice(ui), what + QStringLiteral(" copied. The clipboard clears in 28 seconds."));
        // Brings the total to CopiedSeconds, the 2 seconds above included: the notice goes while
        // the clipboard's own time still runs.
        ui::Clock::advance(ui::CopyNotice::CopiedSeconds - 2.0);
        QCOMPARE(notice(ui), QString());

        // 2 + (CopiedSeconds - 2) + (30 - CopiedSeconds) makes exactly 30 seconds since the copy,
        // when a second notice appears.
        ui::Clock::advance(30.0 - ui::CopyNotice::CopiedSeconds);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(notice(ui), QStringLiteral("Clipboard cleared."));
        ui::Clock::advance(ui::CopyNotice::ClearedSeconds);
        QCOMPARE(notice(ui), QString());
    }

    // The copy button with nothing generated empties the clipboard, and says so.
    void anEmptyCopySaysNothingWasCopied() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        // Text put there first shows that the press emptied the clipboard, rather than finding it
        // empty.
        QGuiApplication::clipboard()->setText(QStringLiteral("a note from elsewhere"));
        ui.press(widget(ui.main, "copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(
            notice(ui),
            QStringLiteral("The generated password is empty; the clipboard now holds nothing."));

        // A full clipboard lifetime later, neither this notice nor one about clearing is left.
        ui::Clock::advance(30.0);
        QCOMPARE(notice(ui), QString());
    }

    // Rounded up: the last second reads "1 second", never "0 seconds".
    void theCountEndsAtOneSecond() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        // A lifetime of 1.5 seconds goes through the rounding: 1.5 left reads 2, then 1.0 and 0.1
        // left both read 1, and at 0 the clipboard clears.
        ui::Clipboard::instance().copy(QStringLiteral("fish123"), QStringLiteral("Password"), 1.5);
        QCOMPARE(notice(ui), QStringLiteral("Password copied. The clipboard clears in 2 seconds."));
        ui::Clock::advance(0.5);
        QCOMPARE(notice(ui), QStringLiteral("Password copied. The clipboard clears in 1 second."));
        ui::Clock::advance(0.9);
        QCOMPARE(notice(ui), QStringLiteral("Password copied. The clipboard clears in 1 second."));
        ui::Clock::advance(0.1);
        QCOMPARE(notice(ui), QStringLiteral("Clipboard cleared."));
    }

    // A press where the notice lies goes to what lies beneath it.
    void aClickGoesThroughTheNotice() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        ui::Clipboard::instance().copy(QStringLiteral("fish123"), QStringLiteral("Password"));
        QQuickItem* shown = shownNotice(ui);
        QVERIFY(shown->isVisible());
        // Declared after ui, so it is destroyed first and leaves its parent before that parent
        // deletes its children; the probe is on the stack and must not be deleted by it.
        PressProbe beneath(ui.main);
        // The notice and the probe have different parents, so the area goes through scene
        // coordinates to place the probe right under it.
        const QRectF area = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        beneath.setPosition(ui.main->mapFromScene(area.topLeft()));
        beneath.setSize(area.size());

        QTest::mouseClick(&ui.window(), Qt::LeftButton, {}, area.center().toPoint());
        QCOMPARE(beneath.presses, 1);
    }

    // The user copied something else since: it stays, and no notice says it was cleared.
    void aLaterCopyElsewhereIsNotCalledCleared() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        ui::Clipboard::instance().copy(QStringLiteral("fish123"), QStringLiteral("Password"), 1.0);
        // Replaces the text behind the program's back while its countdown is still running.
        QGuiApplication::clipboard()->setText(QStringLiteral("a note from elsewhere"));

        ui::Clock::advance(1.0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a note from elsewhere"));
        // Rules out this one sentence only; what else the notice may show by now is left open.
        QVERIFY(notice(ui) != QStringLiteral("Clipboard cleared."));
    }
};

// The generated main creates the application object before the tests run, which the clipboard and
// the window need.
QTEST_MAIN(CopyNoticeTest)
#include "CopyNoticeTest.moc"
