// The entry list as the working screen, through the real layout file: the filter, the current
// row and the keys that move it, the place the list keeps across its rebuilds, and the
// shortcuts that copy from it.
#include "SignedIn.h"
#include "support/CurrentVaultRecords.h"

#include "ui/dialogs/EntryPopup.h"
#include "ui/frame/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace tollivar;
using tollivar::testing::focusedName;
using tollivar::testing::key;
using tollivar::testing::rowTexts;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::widget;

namespace {

// The word "drop" stands in Dropbox's title, in Bank's user name and in BANK's password and notes,
// while Mail holds it nowhere. A filter that looked into too many fields would therefore show BANK
// as well.
const FieldList Dropbox{"Dropbox", "otter", "fish123", "files"};
const FieldList Bank{"Bank", "drop.zone", "pebble", "river"};
const FieldList Mail{"Mail", "otter@river.example", "stone", ""};
const FieldList BankUpper{"BANK", "seal", "dropfish", "drop notes"};

// Asks the screen for its view at each call instead of keeping a pointer, so a test that goes
// through a rebuild reads the view the screen has at that moment.
QQuickItem* view(SignedIn& ui) {
    return ui.list->listView();
}
QQuickItem* filter(SignedIn& ui) {
    return widget(ui.list->listPanel(), "filter");
}
int currentRow(SignedIn& ui) {
    return view(ui)->property("currentIndex").toInt();
}
double contentY(SignedIn& ui) {
    return view(ui)->property("contentY").toDouble();
}

// Gives null for a row the ListView has not made, since itemAtIndex knows just the delegates that
// exist and rows far from the view have none. A caller must check for null or bring the row into
// sight first.
QQuickItem* rowItem(SignedIn& ui, int row) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(view(ui), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                              Q_ARG(int, row));
    return item;
}

// Whether the row is made and wholly inside the view.
bool inSight(SignedIn& ui, int row) {
    QQuickItem* item = rowItem(ui, row);
    if (item == nullptr) {
        return false;
    }
    // Mapped into the view's own coordinates, the visible part runs from 0 to the view's height
    // whatever contentY is.
    const QRectF bounds =
        item->mapRectToItem(view(ui), QRectF(0, 0, item->width(), item->height()));
    // Half a pixel of slack at either end allows for fractional positions. In a view 440 high, a
    // row ending at 440.4 counts as in sight and one ending at 441 does not.
    return bounds.top() >= -0.5 && bounds.bottom() <= view(ui)->height() + 0.5;
}

// Entry 0 … Entry count-1, with user names user 0 …, as a vault of that size.
void storeMany(int count) {
    // The records are gathered first and handed over in a single call instead of one store() per
    // entry. In a vault that was empty before, Entry i lands at stored row i, and the rebuild test
    // leans on this when it turns a stored row back into a title.
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        records.push_back(joinFields(
            {std::string("Entry ") + n, std::string("user ") + n, std::string("p") + n, ""}));
    }
    appendRecords(SignedIn::entriesFile(), records, SignedIn::key());
}

// On the list screen, as "View Entries" leads there, laid out.
bool openList(SignedIn& ui) {
    // Entries have to be stored before this is called, because the list shows the vault as it was
    // read on the way in. The result goes back as a bool for the caller's QVERIFY, since that
    // macro returns just from the function it stands in.
    if (!ui.showMain()) {
        return false;
    }
    ui.press(widget(ui.main, "entries"));
    // Row items, heights and positions exist once the view has been laid out, so a few frames pass
    // before a test measures or clicks anything.
    QTest::qWait(4 * ui::Clock::FrameMilliseconds);
    return ui.root->current() == QStringLiteral("PassDisp") && view(ui) != nullptr;
}

// Leaves the keyboard in the filter. The wait gives the typed text time to reach the rows; tests
// that read rows right after typing rely on it or poll with QTRY_COMPARE.
void typeIntoFilter(SignedIn& ui, const QString& typed) {
    ui.type(filter(ui), typed);
    QTest::qWait(2 * ui::Clock::FrameMilliseconds);
}

} // namespace

// QTest calls the private slots itself: a slot ending in _data fills the table for the slot of the
// same name, which then runs once per table row, and init() comes before each of those runs. The
// tests each make their own SignedIn, but the clipboard is shared by the whole process.
class EntryListKeysTest : public QObject {
    Q_OBJECT

private slots:
    // A text copied by one run would still be on the clipboard in the next and could make a copy
    // that failed look as if it had worked.
    void init() { ui::Clipboard::instance().clearIfOurs(); }

    void theFilterNarrowsByPartsOfTitlesAndUserNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("part of a title and of a user name")
            << "drop" << QStringList{"Dropbox", "Bank"};
        QTest::newRow("any letter case") << "DrOP" << QStringList{"Dropbox", "Bank"};
        // Both spellings of the title match, and they come in stored order, Bank before BANK.
        QTest::newRow("titles in two cases") << "ank" << QStringList{"Bank", "BANK"};
        QTest::newRow("user names only") << "otter" << QStringList{"Dropbox", "Mail"};
        // The word is part of two passwords, fish123 and dropfish, so a search that reached
        // passwords would show two rows. Notes are covered by the "drop" rows, from which BANK
        // with its "drop notes" is absent.
        QTest::newRow("passwords and notes are not searched") << "fish" << QStringList{};
        // Bank's title and user name run together give "Bankdrop.zone", which contains the typed
        // text. The empty result shows that each field is matched by itself.
        QTest::newRow("across a field's end") << "bankdrop" << QStringList{};
    }
    void theFilterNarrowsByPartsOfTitlesAndUserNames() {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        SignedIn ui;
        for (const FieldList& entry : {Dropbox, Bank, Mail, BankUpper}) {
            SignedIn::store(entry);
        }
        QVERIFY(openList(ui));
        QQuickItem* first = rowItem(ui, 0);
        QVERIFY(first != nullptr);
        QCOMPARE(text(widget(first, "rowusername")), QStringLiteral("otter"));

        typeIntoFilter(ui, typed);
        // Polled, because the row items follow the model a little later than the text that was
        // typed.
        QTRY_COMPARE(rowTexts(ui.list), rows);
        // With no match the current index is -1, so the keys have no row to act on; otherwise the
        // first match is current, whichever row was so before.
        QCOMPARE(currentRow(ui), rows.isEmpty() ? -1 : 0);
        QCOMPARE(widget(ui.list->listPanel(), "nomatch")->isVisible(), rows.isEmpty());

        // Escape gives the whole list back, from its first row.
        key(ui, Qt::Key_Escape);
        QCOMPARE(text(filter(ui)), QString());
        QTRY_COMPARE(rowTexts(ui.list), (QStringList{"Dropbox", "Bank", "Mail", "BANK"}));
        QCOMPARE(currentRow(ui), 0);
    }

    // A narrowed list's row is not the stored row: Enter opens the entry shown.
    void enterOnANarrowedListOpensTheEntryShown_data() {
        QTest::addColumn<int>("downs");
        QTest::addColumn<FieldList>("opened");
        // The filter "bank" leaves stored rows 1 and 3 as shown rows 0 and 1. Taking a shown row
        // for a stored one would open Dropbox instead of Bank here, and Bank instead of BANK in
        // the next case.
        QTest::newRow("first match") << 0 << Bank;
        QTest::newRow("second match") << 1 << BankUpper;
    }
    void enterOnANarrowedListOpensTheEntryShown() {
        QFETCH(int, downs);
        QFETCH(FieldList, opened);
        SignedIn ui;
        for (const FieldList& entry : {Dropbox, Bank, Mail, BankUpper}) {
            SignedIn::store(entry);
        }
        QVERIFY(openList(ui));
        typeIntoFilter(ui, QStringLiteral("bank"));
        key(ui, Qt::Key_Down); // from the filter into the list
        QCOMPARE(focusedName(ui), QStringLiteral("entrylist"));
        // The Down that entered the list moved the keyboard and not the current row, so zero
        // further presses leave the first match current.
        for (int i = 0; i < downs; ++i) {
            key(ui, Qt::Key_Down);
        }
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(ui.topContent<passwordpopup>()->fields(), opened);
        // Closed, the keyboard is back on the list.
        ui.top()->dismiss();
        QTRY_COMPARE(focusedName(ui), QStringLiteral("entrylist"));
    }

    void tenThousandEntriesFilterToEveryMatch() {
        SignedIn ui;
        storeMany(10000);
        QVERIFY(openList(ui));
        QCOMPARE(view(ui)->property("count").toInt(), 10000);
        typeIntoFilter(ui, QStringLiteral("999"));
        QStringList expected;
        for (int i = 0; i < 10000; ++i) {
            // The numbers below 10000 that contain 999 are 999 itself, 1999 to 8999 in steps of a
            // thousand, and 9990 to 9999, which makes 19. They are gathered in rising order, which
            // is also the stored order.
            if (std::to_string(i).find("999") != std::string::npos) {
                expected << QStringLiteral("Entry %1").arg(i);
            }
        }
        // Only the rows in sight are made; the model holds them all.
        const ui::EntryListModel& model = ui.list->entries();
        QStringList shown;
        // Under a filter the model's rows are the matches, so its row count and its titles are
        // compared with the whole expected list and not with the part on screen.
        for (int row = 0; row < model.rowCount(); ++row) {
            shown << model.data(model.index(row), ui::EntryListModel::TitleRole).toString();
        }
        QCOMPARE(shown, expected);
        QCOMPARE(view(ui)->property("count").toInt(), expected.size());
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("entrylist"));
        // End goes to the last match, shown row 18, which is Entry 9999. The dialog's fields prove
        // that this row leads to stored row 9999.
        key(ui, Qt::Key_End);
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(ui.topContent<passwordpopup>()->fields(),
                 (FieldList{"Entry 9999", "user 9999", "p9999", ""}));
    }

    void keysMoveTheCurrentRowAndKeepItInSight_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("row"); // -1: a page down, as many rows as the view shows less one
        QTest::newRow("down") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 3;
        QTest::newRow("up at the top stays") << QList<int>{Qt::Key_Up} << 0;
        QTest::newRow("end") << QList<int>{Qt::Key_End} << 199;
        QTest::newRow("down at the end stays") << QList<int>{Qt::Key_End, Qt::Key_Down} << 199;
        QTest::newRow("end, home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
        QTest::newRow("page down") << QList<int>{Qt::Key_PageDown} << -1;
        QTest::newRow("page down, page up") << QList<int>{Qt::Key_PageDown, Qt::Key_PageUp} << 0;
        // The value -2 stands for one page and one more row above the end. With a page of 9 that
        // is 199 - 9 - 1 = 189.
        QTest::newRow("end, page up, up")
            << QList<int>{Qt::Key_End, Qt::Key_PageUp, Qt::Key_Up} << -2;
    }
    void keysMoveTheCurrentRowAndKeepItInSight() {
        QFETCH(QList<int>, keys);
        QFETCH(int, row);
        SignedIn ui;
        storeMany(200);
        QVERIFY(openList(ui));
        // The list is one tab stop after the filter; its first row is current.
        filter(ui)->forceActiveFocus();
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("entrylist"));
        QCOMPARE(currentRow(ui), 0);
        // Rows are 44 high and the cast drops a row that is cut off. A view 500 high shows 11
        // whole rows, so a page is 10 and one row of the old page stays in sight after the jump.
        const int page = static_cast<int>(view(ui)->height() / 44) - 1;
        // A view without a height would give 0 - 1 = -1 and make the expected rows meaningless.
        // More than 3 also keeps a page apart from the three single steps of the "down" case.
        QVERIFY(page > 3);
        for (int k : keys) {
            key(ui, static_cast<Qt::Key>(k));
        }
        const int expected = row == -1 ? page : row == -2 ? 199 - page - 1 : row;
        QCOMPARE(currentRow(ui), expected);
        // Moving the index can scroll the view over the following frames, so being in sight is
        // polled while the index above is compared at once.
        QTRY_VERIFY(inSight(ui, expected));

        // One tab stop: the next Tab leaves the list, not for a row.
        key(ui, Qt::Key_Tab);
        QVERIFY(focusedName(ui) != QStringLiteral("entrylist"));
        QVERIFY(!view(ui)->isAncestorOf(ui.window().activeFocusItem()));
    }

    void aWheelNotchScrollsThreeRowsAndTheHandleStaysLarge() {
        SignedIn ui;
        storeMany(10000);
        QVERIFY(openList(ui));
        QQuickItem* list = view(ui);
        const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        for (int notch = 0; notch < 10; ++notch) {
            // A negative vertical angle of 120, one notch of an ordinary wheel, scrolls towards
            // the end. The same point serves as window and as global position.
            QWheelEvent wheel(centre, centre, QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(&ui.window(), &wheel);
        }
        // Ten notches of three rows at 44 make 1320. The 10000 rows are 440,000 high, so the end
        // of the list cannot cut the distance short, and there is no wait in which an animation
        // could finish.
        QCOMPARE(contentY(ui), 10 * 3 * 44.0);

        QQuickItem* handle = nullptr;
        // The scroll bar is found by its class name as text, which needs no private Qt header. Its
        // contentItem is the handle.
        for (QQuickItem* item : list->findChildren<QQuickItem*>()) {
            if (item->inherits("QQuickScrollBar")) {
                handle = item->property("contentItem").value<QQuickItem*>();
            }
        }
        QVERIFY(handle != nullptr);
        // A handle in true proportion would nearly vanish: in a view 500 high it would measure 500
        // × 500 / 440,000, less than one pixel. A minimum size has to hold it at 40 or more.
        QVERIFY2(handle->height() >= 40, qPrintable(QString::number(handle->height())));
    }

    // Rebuilds while the list is in sight keep its current entry and its scroll position.
    void theListKeepsItsPlaceAcrossARebuild_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("filtered");
        QTest::addColumn<int>("shift"); // how far the current row moves up
        QTest::newRow("saved edit") << "edit" << QString() << 0;
        // The filter matches Entry 1, Entry 10 to 19 and Entry 100 to 199, which is 111 of the
        // 300. Shown rows and stored rows differ here, so a place kept by the wrong kind of row
        // would show.
        QTest::newRow("saved edit, filtered") << "edit"
                                              << "ry 1" << 0;
        QTest::newRow("delete of an entry above") << "delete" << QString() << 1;
        QTest::newRow("password health") << "health" << QString() << 0;
    }
    void theListKeepsItsPlaceAcrossARebuild() {
        QFETCH(QString, action);
        QFETCH(QString, filtered);
        QFETCH(int, shift);
        SignedIn ui;
        storeMany(300);
        QVERIFY(openList(ui));
        if (!filtered.isEmpty()) {
            typeIntoFilter(ui, filtered);
        }
        // Typing left the keyboard in the filter in the filtered case, and the page keys have to
        // reach the list.
        view(ui)->forceActiveFocus();
        for (int i = 0; i < 3; ++i) {
            key(ui, Qt::Key_PageDown);
        }
        const int row = currentRow(ui);
        // The shown row, the stored row and the scroll offset are noted separately, because a
        // delete changes the first two while the offset has to stay.
        const int stored = ui.list->currentStoredRow();
        const double scrolled = contentY(ui);
        QVERIFY(scrolled > 0);
        const std::string title = std::string("Entry ") + std::to_string(stored);

        if (action == "edit") {
            key(ui, Qt::Key_Return);
            QTRY_VERIFY(ui.topIs("Entry Information"));
            auto* popup = ui.topContent<passwordpopup>();
            ui.press(widget(popup, "edittoggle"));
            // Just the notes change. A new title or user name could take the entry out of the
            // filter and so move the current row for a reason this test is not about.
            widget(popup, "notes")->setProperty("text", QStringLiteral("edited"));
            ui.press(widget(popup, "edit"));
            ui.press(widget(ui.top()->content(), "yes"));
            QCOMPARE(popup->status(), QStringLiteral("Entry saved."));
            ui.top()->dismiss();
            QTRY_COMPARE(focusedName(ui), QStringLiteral("entrylist"));
        } else if (action == "delete") {
            // Entry 2 stands above the current row after three pages down, so its removal moves
            // the rows below it up by one.
            ui.list->poppassword(2);
            auto* popup = ui.topContent<passwordpopup>();
            ui.press(widget(popup, "delete"));
            ui.press(widget(ui.top()->content(), "yes"));
            // The delete is carried out by a timer and not by the press on "yes"; without running
            // the timers the vault would still hold 300 entries.
            ui.runTimers();
            QCOMPARE(SignedIn::stored().size(), std::size_t{299});
        } else {
            ui.press(widget(ui.list, "health"));
            QTRY_VERIFY(ui.topIs("Password Health"));
            ui.top()->dismiss();
        }
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QCOMPARE(text(filter(ui)), filtered);
        QCOMPARE(currentRow(ui), row - shift);
        // The title shows that the current entry itself was followed. Had the index alone been
        // kept, the delete would have made the entry after it current.
        QCOMPARE(ui.list->entries().entry(ui.list->currentStoredRow()).at(0), title);
        // The offset is compared in pixels, also after the delete, so the current row then stands
        // one row higher in the view than before.
        QCOMPARE(contentY(ui), scrolled);
    }

    void goingToTheListShowsItWholeFromItsTop() {
        SignedIn ui;
        storeMany(100);
        QVERIFY(openList(ui));
        // Entry 5 and Entry 50 to 59 match, 11 of the 100. After End the list has a filter and a
        // current row that is not the first, both of which must be gone on the return.
        typeIntoFilter(ui, QStringLiteral("Entry 5"));
        view(ui)->forceActiveFocus();
        key(ui, Qt::Key_End);
        ui.press(widget(ui.list, "goback"));
        ui.press(widget(ui.main, "entries"));
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QCOMPARE(text(filter(ui)), QString());
        QCOMPARE(view(ui)->property("count").toInt(), 100);
        QCOMPARE(currentRow(ui), 0);
        QCOMPARE(contentY(ui), 0.0);
    }

    void ctrlFShowsTheListAndGivesTheFilterTheKeyboard_data() {
        QTest::addColumn<bool>("fromMain");
        QTest::newRow("from the main screen") << true;
        QTest::newRow("from the list") << false;
    }
    void ctrlFShowsTheListAndGivesTheFilterTheKeyboard() {
        QFETCH(bool, fromMain);
        SignedIn ui;
        QVERIFY(ui.showMain());
        if (!fromMain) {
            ui.press(widget(ui.main, "entries"));
            // Opened by its button, the screen gives the keyboard to the search bar. Waiting for
            // that makes sure the later move to the filter is the work of Ctrl+F.
            QTRY_COMPARE(focusedName(ui), QStringLiteral("searchbar"));
        }
        // Stored after the list was built: Ctrl+F from the main screen rebuilds it.
        SignedIn::store(Bank);
        key(ui, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("filter"));
        // From the list itself Ctrl+F just moves the keyboard, so the list still shows the vault
        // as it was read while empty, although Bank is stored by now.
        QCOMPARE(rowTexts(ui.list),
                 fromMain ? QStringList{"Bank"} : QStringList{"No passwords yet!"});
    }

    void ctrlBAndCtrlCCopyTheCurrentRow_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<int>("keyPressed");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("what");
        QTest::newRow("ctrl+b") << QByteArray("entrylist") << int(Qt::Key_B) << "drop.zone"
                                << "User name";
        QTest::newRow("ctrl+c") << QByteArray("entrylist") << int(Qt::Key_C) << "pebble"
                                << "Password";
        QTest::newRow("ctrl+b in the filter")
            << QByteArray("filter") << int(Qt::Key_B) << "drop.zone"
            << "User name";
        QTest::newRow("ctrl+c in the filter, nothing selected")
            << QByteArray("filter") << int(Qt::Key_C) << "pebble"
            << "Password";
    }
    void ctrlBAndCtrlCCopyTheCurrentRow() {
        QFETCH(QByteArray, from);
        QFETCH(int, keyPressed);
        QFETCH(QString, copied);
        QFETCH(QString, what);
        SignedIn ui;
        for (const FieldList& entry : {Dropbox, Bank, Mail}) {
            SignedIn::store(entry);
        }
        QVERIFY(openList(ui));
        QSignalSpy spy(&ui::Clipboard::instance(), &ui::Clipboard::copied);
        view(ui)->forceActiveFocus();
        // Goes from row 0 to row 1, Bank. The dialog opened further down is for row 0, so the two
        // sources cannot be mistaken for each other.
        key(ui, Qt::Key_Down);
        widget(ui.list->listPanel(), from.constData())->forceActiveFocus();
        key(ui, static_cast<Qt::Key>(keyPressed), Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        // A single signal shows that one key press was handled once, and not by the input and the
        // list's shortcut both.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), what);

        // With an entry dialog open over the list, the same key copies from the dialog's
        // entry, not from the list's current row.
        QGuiApplication::clipboard()->clear();
        ui.list->poppassword(0);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        key(ui, static_cast<Qt::Key>(keyPressed), Qt::ControlModifier);
        // Field 1 is the user name and field 2 the password. Bank is still the list's current row,
        // so its values here would mean that the key had reached the list behind the dialog.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(Dropbox[keyPressed == Qt::Key_B ? 1 : 2]));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), what);
    }

    void ctrlCInAnInputWithASelectionCopiesTheSelection_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("search bar") << QByteArray("searchbar");
        QTest::newRow("filter") << QByteArray("filter");
    }
    void ctrlCInAnInputWithASelectionCopiesTheSelection() {
        QFETCH(QByteArray, input);
        SignedIn ui;
        SignedIn::store(Bank);
        QVERIFY(openList(ui));
        QQuickItem* field = widget(ui.list, input.constData());
        // Bank's user name contains "drop", so the entry stays current even when the filter is the
        // input typed into. The shortcut would have a password to copy, and the selection has to
        // win over it.
        ui.type(field, QStringLiteral("drop"));
        QMetaObject::invokeMethod(field, "selectAll");
        key(ui, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("drop"));
    }

    // The list's shortcuts leave an open dialog's keys alone: Ctrl+C in one of its inputs
    // copies what is selected there.
    void ctrlCInADialogOverTheListCopiesItsSelection() {
        SignedIn ui;
        SignedIn::store(Bank);
        QVERIFY(openList(ui));
        ui.list->poppassword(0);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QQuickItem* user = widget(ui.top()->content(), "username");
        user->forceActiveFocus();
        QMetaObject::invokeMethod(user, "selectAll");
        key(ui, Qt::Key_C, Qt::ControlModifier);
        // With a selection the user name "drop.zone" is copied; the list's or the dialog's own
        // Ctrl+C would have given the password "pebble".
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(Bank[1]));
    }
};

QTEST_MAIN(EntryListKeysTest)
#include "EntryListKeysTest.moc"
