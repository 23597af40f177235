// The entry list with the mouse, as in any desktop list: a click chooses a row, a double click
// or Enter opens it, the Delete key deletes it after the question, and the right button opens
// the row's menu, which the keys work too.
#include "SignedIn.h"

#include "ui/dialogs/EntryPopup.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/Dialog.h"
#include "ui/widgets/Theme.h"
#include "vault/ListOrder.h"
#include "vault/VaultPaths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>

using namespace tollivar;
using tollivar::testing::focusedName;
using tollivar::testing::key;
using tollivar::testing::rowTexts;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::widget;

namespace {

// RFC 6238's SHA1 key; its 6-digit code at 59 s is 287082.
const FieldList Site{"Site", "otter", "fish123", "TOTP: GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"};
// openList stores Bank, Mail and Site in this order, which makes them rows 0, 1 and 2 in the tests
// below. Of the three, Site alone has a TOTP secret in its notes.
const FieldList Bank{"Bank", "drop.zone", "pebble", "river"};
const FieldList Mail{"Mail", "otter@river.example", "stone", ""};

QQuickItem* view(SignedIn& ui) {
    return ui.list->listView();
}
int currentRow(SignedIn& ui) {
    return view(ui)->property("currentIndex").toInt();
}
// Null while the view has no item for the row. The three rows are there after openList, so most
// tests pass the result straight on to a click.
QQuickItem* rowItem(SignedIn& ui, int row) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(view(ui), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                              Q_ARG(int, row));
    return item;
}
// QTest wants a whole-number point in the window, and scene coordinates are the window's own. The
// item must exist and be laid out, or the click lands elsewhere.
QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The three entries stored, on the list screen as "View Entries" leads there, laid out.
bool openList(SignedIn& ui) {
    // The time is in milliseconds, so this is 59 s, in the 30-second step 59 / 30 = 1. It is set
    // before the list opens, and the expected code 287082 depends on it.
    ui::Clock::setWallTime(59'000);
    for (const FieldList& entry : {Bank, Mail, Site}) {
        SignedIn::store(entry);
    }
    if (!ui.showMain()) {
        return false;
    }
    ui.press(widget(ui.main, "entries"));
    QTest::qWait(4 * ui::Clock::FrameMilliseconds);
    return ui.root->current() == QStringLiteral("PassDisp") && view(ui) != nullptr;
}

// The row's menu while it is open, else nothing.
QObject* openMenu(SignedIn& ui) {
    // The menu object may exist while it is closed, so finding it is not enough and its opened
    // property decides. It is looked up as a plain QObject and not as an item.
    QObject* menu = ui.list->listPanel()->findChild<QObject*>(QStringLiteral("rowmenu"));
    return menu != nullptr && menu->property("opened").toBool() ? menu : nullptr;
}

// Sends a real click to the window, so whatever lies at that point gets it, and then waits for the
// menu. False means either that the row has no item or that the menu did not open in time.
bool rightClick(SignedIn& ui, int row) {
    QQuickItem* item = rowItem(ui, row);
    if (item == nullptr) {
        return false;
    }
    QTest::mouseClick(&ui.window(), Qt::RightButton, Qt::NoModifier, centreOf(item));
    return QTest::qWaitFor([&] { return openMenu(ui) != nullptr; });
}

// Null when no menu is open and also when the open menu lacks the item, which is how the tests see
// that something is not offered. Call it after the menu is known to be open.
QQuickItem* menuItem(SignedIn& ui, const char* name) {
    QObject* menu = openMenu(ui);
    return menu != nullptr ? menu->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

// The window's one tooltip, which every ToolTip.text shows.
QQuickItem* sharedTip(QQuickItem* any) {
    // ToolTip is an attached type of Qt Quick Controls with no public C++ class, so it is reached
    // by an expression evaluated in the item's own QML context, where the name resolves.
    QQmlExpression expression(qmlContext(any), any, QStringLiteral("ToolTip.toolTip"));
    auto* tip = qvariant_cast<QObject*>(expression.evaluate());
    return tip != nullptr ? qvariant_cast<QQuickItem*>(tip->property("background")) : nullptr;
}
// Reads one property of the shared tooltip by name. An expression that fails gives an invalid
// QVariant, which turns into false or 0 in the callers.
QVariant ofTip(QQuickItem* any, const char* property) {
    QQmlExpression expression(qmlContext(any), any,
                              QStringLiteral("ToolTip.toolTip.") + QLatin1String(property));
    return expression.evaluate();
}
bool tipShown(QQuickItem* any) {
    return ofTip(any, "visible").toBool();
}

} // namespace

class EntryListMouseTest : public QObject {
    Q_OBJECT

private slots:
    // The clipboard outlives each test, and the test of the menu's keys expects it to be empty
    // before anything is copied.
    void init() { ui::Clipboard::instance().clearIfOurs(); }

    // One click only chooses; the keys then act on the row chosen.
    void aClickChoosesARowAndADoubleClickOrEnterOpensIt() {
        SignedIn ui;
        QVERIFY(openList(ui));
        ui.click(rowItem(ui, 1));
        // That no dialog opened cannot be polled for, so a slow one is given two frames to appear
        // before its absence is checked.
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QCOMPARE(currentRow(ui), 1);
        QCOMPARE(focusedName(ui), QStringLiteral("entrylist"));
        QVERIFY(ui.top() == nullptr);
        // The click has to move the row the shortcuts use, not just the highlight: Mail's user
        // name is expected here and not that of Bank, the first row.
        key(ui, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(Mail[1]));

        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(ui.topContent<passwordpopup>()->fields(), Mail);
        ui.top()->dismiss();
        // The dialog must be gone before the double click, or it would still lie over the row and
        // take the mouse.
        QTRY_VERIFY(ui.top() == nullptr);

        QTest::mouseDClick(&ui.window(), Qt::LeftButton, Qt::NoModifier, centreOf(rowItem(ui, 2)));
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(currentRow(ui), 2);
        QCOMPARE(ui.topContent<passwordpopup>()->fields(), Site);
        ui.top()->dismiss();
        QTRY_COMPARE(focusedName(ui), QStringLiteral("entrylist"));
    }

    void theDeleteKeyOnTheListAsksFirst_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("yes deletes the row") << QByteArray("yes") << QStringList{"Bank", "Site"};
        QTest::newRow("close keeps it")
            << QByteArray("close") << QStringList{"Bank", "Mail", "Site"};
    }
    void theDeleteKeyOnTheListAsksFirst() {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, rows);
        SignedIn ui;
        QVERIFY(openList(ui));
        ui.click(rowItem(ui, 1));
        key(ui, Qt::Key_Delete);
        QTRY_VERIFY(ui.topIs("Delete Confirmation"));
        // Asking must not delete: all three entries are still stored while the question is open.
        QCOMPARE(ui.stored().size(), std::size_t{3});
        ui.press(widget(ui.top()->content(), answer.constData()));
        QTRY_VERIFY(ui.top() == nullptr);
        // A confirmed delete is done by a timer after the dialog has closed, so the timers are run
        // before the rows and the vault are compared.
        ui.runTimers();
        QTRY_COMPARE(rowTexts(ui.list), rows);
        QCOMPARE(static_cast<int>(ui.stored().size()), rows.size());
        QTRY_COMPARE(focusedName(ui), QStringLiteral("entrylist"));
        // The row after a deleted one stands where it stood.
        QCOMPARE(currentRow(ui), 1);
    }

    void theDeleteKeyInTheFilterEditsItsText() {
        SignedIn ui;
        QVERIFY(openList(ui));
        QQuickItem* filter = widget(ui.list->listPanel(), "filter");
        ui.type(filter, QStringLiteral("ab"));
        key(ui, Qt::Key_Home);
        // With the caret before the "a", Delete turns "ab" into "b". The same key on the list
        // would have asked the question instead, so neither a dialog nor a smaller vault may
        // follow.
        key(ui, Qt::Key_Delete);
        QCOMPARE(text(filter), QStringLiteral("b"));
        QVERIFY(ui.top() == nullptr);
        QCOMPARE(ui.stored().size(), std::size_t{3});
    }

    void theRowMenuDoesWhatItSays_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("item");
        // One of the last two columns is empty in each table row: an item either copies a text or
        // opens a dialog, and the test branches on which.
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("opened");
        QTest::newRow("copy user name")
            << 0 << QByteArray("menucopyusername") << "drop.zone" << QString();
        QTest::newRow("copy password")
            << 1 << QByteArray("menucopypassword") << "stone" << QString();
        QTest::newRow("copy code") << 2 << QByteArray("menucopycode") << "287082" << QString();
        QTest::newRow("edit") << 1 << QByteArray("menuedit") << QString() << "Entry Information";
        QTest::newRow("delete") << 2 << QByteArray("menudelete") << QString()
                                << "Delete Confirmation";
    }
    void theRowMenuDoesWhatItSays() {
        QFETCH(int, row);
        QFETCH(QByteArray, item);
        QFETCH(QString, copied);
        QFETCH(QString, opened);
        SignedIn ui;
        QVERIFY(openList(ui));
        QVERIFY(rightClick(ui, row));
        // The right button makes its row current as well, so the menu and the keys speak of the
        // same entry.
        QCOMPARE(currentRow(ui), row);
        // Only an entry with a TOTP secret offers its code.
        QCOMPARE(menuItem(ui, "menucopycode") != nullptr, row == 2);
        ui.press(menuItem(ui, item.constData()));
        QTRY_VERIFY(openMenu(ui) == nullptr);
        if (!copied.isEmpty()) {
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), copied);
            QVERIFY(ui.top() == nullptr);
            // The keyboard returns to the list once the menu has closed, so a user can go on with
            // the arrows.
            QTRY_COMPARE(focusedName(ui), QStringLiteral("entrylist"));
            return;
        }
        QTRY_VERIFY(ui.topIs(opened.toUtf8().constData()));
        if (item == "menuedit") {
            auto* popup = ui.topContent<passwordpopup>();
            QCOMPARE(popup->fields(), Mail);
            // The menu's edit opens the same dialog as Enter, but with the edit toggle already on,
            // which saves the extra press.
            QVERIFY(widget(popup, "edittoggle")->property("checked").toBool());
        } else {
            ui.press(widget(ui.top()->content(), "yes"));
            ui.runTimers();
            QTRY_COMPARE(rowTexts(ui.list), (QStringList{"Bank", "Mail"}));
        }
    }

    // The menu key opens the menu at the current row with its first item lit; the arrows and
    // Enter choose, Escape backs out to the list.
    void theRowMenuWorksFromTheKeys() {
        SignedIn ui;
        QVERIFY(openList(ui));
        ui.click(rowItem(ui, 0));
        key(ui, Qt::Key_Menu);
        QTRY_VERIFY(openMenu(ui) != nullptr);
        key(ui, Qt::Key_Escape);
        QTRY_VERIFY(openMenu(ui) == nullptr);
        QTRY_COMPARE(focusedName(ui), QStringLiteral("entrylist"));
        // Escape closed the menu while its first item was lit, so an empty clipboard shows that
        // backing out does not choose that item.
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

        // Shift+F10 opens the same menu on keyboards without a menu key.
        key(ui, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(openMenu(ui) != nullptr);
        // The first item, copying the user name, is lit on opening, so one Down reaches the second
        // and Enter copies the password, "pebble".
        key(ui, Qt::Key_Down);
        key(ui, Qt::Key_Return);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(Bank[2]));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("entrylist"));
    }

    // By title, letter case aside, the current entry staying current; remembered on the way
    // back to the list, and off again the stored order.
    void theListSortsByTitleAndRemembersIt() {
        SignedIn ui;
        // Stored ahead of the three from openList, so it becomes stored row 0. By character code
        // "mole" would sort after "Site", since small letters come after capitals; with letter
        // case aside it belongs between Mail and Site.
        SignedIn::store({"mole", "digger", "earth", ""});
        QVERIFY(openList(ui));
        const QStringList stored{"mole", "Bank", "Mail", "Site"};
        const QStringList byTitle{"Bank", "Mail", "mole", "Site"};
        QTRY_COMPARE(rowTexts(ui.list), stored);
        ui.click(rowItem(ui, 0));
        QQuickItem* sort = widget(ui.list->listPanel(), "sortbytitle");
        ui.press(sort);
        QTRY_COMPARE(rowTexts(ui.list), byTitle);
        // Sorting changes what is shown and not the vault: "mole" is still stored row 0 while it
        // now stands at shown row 2.
        QCOMPARE(ui.list->currentStoredRow(), 0);
        QCOMPARE(currentRow(ui), 2);
        // Read back through the vault's paths and not from the screen, so this shows that the
        // choice was written down and not just held in the list.
        QCOMPARE(rememberedListOrder(VaultPaths::current()), ListOrder::Title);

        // A filter keeps the order.
        ui.type(widget(ui.list->listPanel(), "filter"), QStringLiteral("m"));
        // The letter occurs in "Mail" and "mole" but not in the titles or user names of Bank and
        // Site. The two stay in title order, although "mole" is stored first.
        QTRY_COMPARE(rowTexts(ui.list), (QStringList{"Mail", "mole"}));

        ui.press(widget(ui.list, "goback"));
        ui.press(widget(ui.main, "entries"));
        QTRY_COMPARE(rowTexts(ui.list), byTitle);
        // Looked up afresh after the return instead of using the earlier pointer, as the way back
        // builds the list again.
        sort = widget(ui.list->listPanel(), "sortbytitle");
        QVERIFY(sort->property("checked").toBool());
        ui.press(sort);
        QTRY_COMPARE(rowTexts(ui.list), stored);
        QCOMPARE(rememberedListOrder(VaultPaths::current()), ListOrder::Stored);
    }

    // A dialog's button shows its tooltip in the window's dark colours, over the dialog.
    void tooltipsAreDarkAndStandOverTheirDialog() {
        SignedIn ui;
        QVERIFY(openList(ui));
        ui.list->poppassword(0);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QQuickItem* copy = widget(ui.top()->content(), "copypassword");
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        // Focus given for the Tab reason counts as keyboard focus in Qt Quick Controls, so the
        // tooltip comes up without the mouse hovering over the button.
        copy->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tipShown(copy));
        QQuickItem* background = sharedTip(copy);
        QVERIFY(background != nullptr);
        QCOMPARE(background->property("color").value<QColor>(), ui::theme::Panel);
        // The larger z is drawn on top. With a lower or equal value the tooltip would not be sure
        // to stand over the dialog whose button it explains.
        const double tipZ = ofTip(copy, "z").toDouble();
        const double dialogZ = ui.top()->frame()->property("z").toDouble();
        QVERIFY2(tipZ > dialogZ, qPrintable(QStringLiteral("%1 <= %2").arg(tipZ).arg(dialogZ)));
    }
};

QTEST_MAIN(EntryListMouseTest)
#include "EntryListMouseTest.moc"
