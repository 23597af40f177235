/*
 * Checks the list screen, its search and the entry dialog against the vault behind them, reading
 * results both from the items on screen and from the stored records. Tests that call poppassword()
 * or searchresult() directly refresh the main screen after storing, while those that press
 * "entries" let that press read the vault. An edit or a delete goes from the dialog through a
 * question to the vault. The edit is done when "yes" returns, but the delete waits for a timer, so
 * runTimers() has to come before the vault is read.
 */
#include "SignedIn.h"
#include "support/CurrentVaultRecords.h"

#include "ui/dialogs/EntryPopup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

using namespace tollivar;
using tollivar::testing::colour;
using tollivar::testing::rowTexts;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::widget;

namespace {

// The titles Bank and BANK differ in letter case alone. A search that ignores case therefore has
// two candidates, and their other fields tell which one was shown.
const FieldList Bank{"Bank", "otter", "fish123", "river"};
const FieldList Mail{"Mail", "otter@river.example", "pebble", ""};
const FieldList BankUpper{"BANK", "other otter", "stone", "lake"};

// Gives an empty string when the first row has no item, which cannot equal an expected colour, so
// a missing row fails the comparison instead of crashing.
QString firstRowColour(Password_Screen* list) {
    QQuickItem* view = widget(list->listPanel(), "entrylist");
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0));
    return row != nullptr ? colour(widget(row, "rowtitle"), "color") : QString();
}

// Takes the base class, so the dialog opened from a row and the one opened by a search are read in
// the same way.
FieldList shown(const ui::EntryPopup* popup) {
    return popup->fields();
}

} // namespace

class EntryListTest : public QObject {
    Q_OBJECT

private slots:
    void theListShowsTheVaultInStoredOrder_data() {
        QTest::addColumn<int>("vault"); // 0 no file, 1 empty file, 2 entries
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("textColour");
        // The numbers run the other way from the vault column: 0 is a list with entries, 1 an
        // empty file and 2 no file at all.
        QTest::addColumn<int>("vaultState");
        // The empty list is a sentence in a neutral grey, not an error, whichever the cause.
        const QString neutral = colour(0xb0 / 255.0, 0xb0 / 255.0, 0xb0 / 255.0);
        QTest::newRow("no entries file") << 0 << QStringList{"No passwords yet!"} << neutral << 2;
        QTest::newRow("empty entries file")
            << 1 << QStringList{"No passwords yet!"} << neutral << 1;
        QTest::newRow("entries") << 2 << QStringList{"Bank", "Mail", "BANK"} << colour(1, 1, 1)
                                 << 0;
    }

    void theListShowsTheVaultInStoredOrder() {
        QFETCH(int, vault);
        QFETCH(QStringList, rows);
        QFETCH(QString, textColour);
        QFETCH(int, vaultState);
        SignedIn ui;
        QVERIFY(ui.showMain());
        // The entries file exists once the main screen is up, which is why it is removed here and
        // not earlier. Case 1 needs no step, as the file is still empty. All of this has to happen
        // before "entries" is pressed, because that press reads the vault.
        if (vault == 0) {
            QVERIFY(QFile::remove(QString::fromStdString(SignedIn::entriesFile())));
        } else if (vault == 2) {
            for (const FieldList& entry : {Bank, Mail, BankUpper}) {
                SignedIn::store(entry);
            }
        }
        ui.press(widget(ui.main, "entries"));
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QTRY_COMPARE(rowTexts(ui.list), rows);
        QCOMPARE(firstRowColour(ui.list), textColour);
        QCOMPARE(ui.list->listPanel()->property("vaultState").toInt(), vaultState);
        // Only a list with entries takes a tab stop.
        QCOMPARE(widget(ui.list->listPanel(), "entrylist")->property("activeFocusOnTab").toBool(),
                 vault == 2);

        // A double click on "No passwords yet!" does nothing; a rebuild leaves one panel.
        ui.list->showlist();
        // Two children are the count with a single list panel; an old panel left behind by the
        // rebuild would make it three.
        QCOMPARE(ui.list->mainlayout()->childItems().size(), 2);
        QTRY_VERIFY(!rowTexts(ui.list).isEmpty());
        // The rebuild replaced the panel, so the view is looked up again, and its first row is
        // taken once rows exist.
        QQuickItem* view = widget(ui.list->listPanel(), "entrylist");
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first),
                                  Q_ARG(int, 0));
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        // The "No passwords yet!" line is a row like the others to the mouse, so the same double
        // click serves all three cases and just its result differs.
        QTest::mouseDClick(
            &ui.window(), Qt::LeftButton, Qt::NoModifier,
            first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint());
        if (vault == 2) {
            QTRY_VERIFY(ui.topIs("Entry Information"));
            // Bank was stored first, so the first row has to open it, and with all four of its
            // fields.
            QCOMPARE(shown(ui.topContent<passwordpopup>()), Bank);
        } else {
            QVERIFY(ui.top() == nullptr);
        }
    }

    void aLongListMakesOnlyTheRowsInSight() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        std::vector<std::string> records;
        for (int i = 0; i < 500; ++i) {
            records.push_back(joinFields({"Entry " + std::to_string(i), "", "p", ""}));
        }
        appendRecords(SignedIn::entriesFile(), records, SignedIn::key());
        ui.press(widget(ui.main, "entries"));
        QQuickItem* view = widget(ui.list->listPanel(), "entrylist");
        QCOMPARE(view->property("count").toInt(), 500);
        // Content taller than the view proves that some rows are out of sight; without that the
        // missing last item below would say nothing.
        QTRY_VERIFY(view->property("contentHeight").toDouble() > view->height());
        QQuickItem* last = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, last),
                                  Q_ARG(int, 499));
        // The model counts 500 entries, yet row 499 has no item until the view gets near it.
        QVERIFY(last == nullptr);
        QMetaObject::invokeMethod(view, "positionViewAtEnd");
        // constLast() must not be called on an empty list, so emptiness is tested first in the
        // same condition, which is evaluated anew at each poll.
        QTRY_VERIFY(!rowTexts(ui.list).isEmpty() && rowTexts(ui.list).constLast() == "Entry 499");
    }

    void aSearchIgnoresCaseAndShowsTheFirstStoredMatch() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        for (const FieldList& entry : {Bank, Mail, BankUpper}) {
            SignedIn::store(entry);
        }
        ui.main->refresh();
        QQuickItem* bar = widget(ui.list, "searchbar");
        // The odd mix of capitals equals neither "Bank" nor "BANK" as typed, so both match just by
        // ignoring case, and Bank wins by being stored earlier.
        bar->setProperty("text", QStringLiteral("bAnK"));
        ui.list->searchresult(nullptr);
        QVERIFY(ui.topIs("Search result"));
        // A found entry can be closed by a click beside the dialog, which the end of this test
        // does. A failed search asks for a deliberate close instead.
        QCOMPARE(ui.top()->look().autoDismiss, true);
        QCOMPARE(shown(ui.topContent<search_popup>()), Bank);
        // The search empties the bar, so the next one starts from nothing.
        QCOMPARE(text(bar), QString());
        ui.clickOutside();
        QVERIFY(ui.top() == nullptr);
    }

    void aFailedSearchSaysSoEverywhereAndOffersNoEditOrDelete() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui.main->refresh();
        // "Ban" is the beginning of a stored title and still finds nothing: the search wants the
        // whole title, unlike the filter above the list, which takes parts.
        widget(ui.list, "searchbar")->setProperty("text", QStringLiteral("Ban"));
        ui.list->searchresult(nullptr);
        QVERIFY(ui.topIs("Search result"));
        QCOMPARE(ui.top()->look().autoDismiss, false);
        auto* popup = ui.topContent<search_popup>();
        const std::string none = "No such entry exists";
        // The dialog has the same four fields as for an entry, and each carries the message. That
        // is why the following checks make sure the texts can be neither edited, deleted nor
        // copied as if they were an entry.
        QCOMPARE(shown(popup), (FieldList{none, none, none, none}));
        // The message reads as it is, and nothing can act on it.
        QCOMPARE(widget(popup, "password")->property("echoMode").toInt(), 0);
        for (const char* field : {"title", "username", "password", "notes"}) {
            QVERIFY2(widget(popup, field)->property("readOnly").toBool(), field);
        }
        for (const char* button :
             {"edittoggle", "edit", "delete", "copyusername", "copypassword", "reveal"}) {
            QVERIFY2(!widget(popup, button)->isVisible(), button);
        }

        // The click beside the dialog must change nothing, so the same dialog is expected on top
        // until its close button is pressed.
        ui.clickOutside();
        QVERIFY(ui.topIs("Search result"));
        ui.press(widget(popup, "close"));
        QVERIFY(ui.top() == nullptr);
        QCOMPARE(ui.stored(), std::vector<FieldList>{Bank});
    }

    void theEntryDialogIsReadOnlyUntilEditAndMasksThePassword() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui.main->refresh();
        // The argument is the stored row, counted from 0, so with one entry in the vault this
        // opens Bank.
        ui.list->poppassword(0);
        auto* popup = ui.topContent<passwordpopup>();
        QVERIFY(popup != nullptr);
        QQuickItem* password = widget(popup, "password");
        QVERIFY(widget(popup, "title")->property("readOnly").toBool());
        QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
        ui.press(widget(popup, "reveal"));
        // An echo mode of 0 is TextInput.Normal, which shows the password as plain text.
        QCOMPARE(password->property("echoMode").toInt(), 0);

        ui.press(widget(popup, "edittoggle"));
        // The toggle switches the whole dialog from viewing to editing, and the text fields follow
        // it by losing their read-only state.
        QVERIFY(!popup->property("viewing").toBool());
        QVERIFY(!widget(popup, "title")->property("readOnly").toBool());

        // Copying is tried with editing on, so the buttons have to work in that state as well and
        // not just while viewing.
        ui.press(widget(popup, "copypassword"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("fish123"));
        ui.press(widget(popup, "copyusername"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("otter"));
    }

    void aConfirmedDeleteRemovesTheEntryNextFrameAndRebuildsTheList() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        SignedIn::store(Mail);
        ui.main->refresh();
        ui.list->poppassword(1);
        auto* popup = ui.topContent<passwordpopup>();

        // Backing out of the question keeps the entry dialog.
        ui.press(widget(popup, "delete"));
        // The question lies over the entry dialog instead of replacing it, so closing it brings
        // the same dialog back and the popup pointer stays good for a second try.
        QVERIFY(ui.topIs("Delete Confirmation"));
        ui.press(widget(ui.top()->content(), "close"));
        QVERIFY(ui.topIs("Entry Information"));

        ui.press(widget(popup, "delete"));
        ui.press(widget(ui.top()->content(), "yes"));
        // "Yes" closes the question and the entry dialog together. The vault still has both
        // entries at this point, since the removal is left to the next frame.
        QVERIFY(ui.top() == nullptr);
        QCOMPARE(ui.stored().size(), std::size_t{2});
        // Runs the waiting delete by hand, so the test need not depend on real time. The vault is
        // compared straight after it, and the rows are polled because their items are made anew.
        ui.runTimers();
        QCOMPARE(ui.stored(), std::vector<FieldList>{Bank});
        QTRY_COMPARE(rowTexts(ui.list), QStringList{"Bank"});
    }

    void aDeleteOfChangedButUnsavedTextsDeletesNothingAndSaysSo() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui.main->refresh();
        ui.list->poppassword(0);
        auto* popup = ui.topContent<passwordpopup>();
        ui.press(widget(popup, "edittoggle"));
        // The delete looks for an entry with the texts the dialog shows. With notes of "changed"
        // instead of "river" none is stored, so Bank must stay.
        widget(popup, "notes")->setProperty("text", QStringLiteral("changed"));
        ui.press(widget(popup, "delete"));
        ui.press(widget(ui.top()->content(), "yes"));
        ui.runTimers();
        QCOMPARE(ui.stored(), std::vector<FieldList>{Bank});
        // The attempt ends in a dialog of its own, so a user is not left believing that the entry
        // is gone.
        QTRY_VERIFY(ui.topIs("Nothing Deleted"));
    }

    void editsThroughTheConfirmation() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        SignedIn::store(Mail);
        ui.main->refresh();
        ui.list->poppassword(0);
        auto* popup = ui.topContent<passwordpopup>();
        // The dialog stays open through all the steps below, so these two items are looked up
        // once. Each step starts from the texts and the vault that the step before left behind.
        QQuickItem* title = widget(popup, "title");
        QQuickItem* toggle = widget(popup, "edittoggle");

        // The exact title of another entry is refused and the old title comes back.
        ui.press(toggle);
        title->setProperty("text", QStringLiteral("Mail"));
        widget(popup, "notes")->setProperty("text", QStringLiteral("typed"));
        ui.press(widget(popup, "edit"));
        QVERIFY(ui.topIs("Edit Confirmation"));
        ui.press(widget(ui.top()->content(), "yes"));
        QVERIFY(ui.topIs("Entry Information"));
        QCOMPARE(text(title), QStringLiteral("Bank"));
        // The refusal puts back the title alone. The notes typed along with it stay in the dialog
        // unsaved and are stored by the next edit that succeeds.
        QCOMPARE(text(widget(popup, "notes")), QStringLiteral("typed"));
        // The toggle goes off after a refused title as it does after a save, so each further
        // attempt has to press it again.
        QVERIFY(!toggle->property("checked").toBool());
        QCOMPARE(ui.stored(), (std::vector<FieldList>{Bank, Mail}));
        QCOMPARE(popup->status(),
                 QStringLiteral("Another entry has that title; nothing was saved."));

        // Another letter case is no clash; the list follows.
        ui.press(toggle);
        title->setProperty("text", QStringLiteral("MAIL"));
        ui.press(widget(popup, "edit"));
        ui.press(widget(ui.top()->content(), "yes"));
        // The title differs from "Mail" in letter case alone and is accepted. The notes are
        // "typed" because the refused attempt left them in the field.
        const FieldList edited{"MAIL", "otter", "fish123", "typed"};
        QCOMPARE(ui.stored(), (std::vector<FieldList>{edited, Mail}));
        QTRY_COMPARE(rowTexts(ui.list), (QStringList{"MAIL", "Mail"}));
        QCOMPARE(popup->status(), QStringLiteral("Entry saved."));

        // The dialog holds the texts saved, so a second edit applies too.
        ui.press(toggle);
        title->setProperty("text", QStringLiteral("Third"));
        ui.press(widget(popup, "edit"));
        ui.press(widget(ui.top()->content(), "yes"));
        // The vault is searched for the entry as last saved. Had the dialog kept the texts it was
        // opened with, titled Bank, this second edit would have found nothing to replace.
        const FieldList again{"Third", "otter", "fish123", "typed"};
        QCOMPARE(ui.stored(), (std::vector<FieldList>{again, Mail}));

        // An entry changed elsewhere meanwhile is not found: that is said, and nothing saved.
        Password_Read_Write::EditPassword(again, {"Elsewhere", "otter", "fish123", "typed"},
                                          SignedIn::key());
        ui.press(toggle);
        title->setProperty("text", QStringLiteral("Lost"));
        ui.press(widget(popup, "edit"));
        ui.press(widget(ui.top()->content(), "yes"));
        // The dialog holds the entry titled Third while the vault now has Elsewhere in its place.
        // Nothing matches, neither the whole entry nor its title, so the entry counts as gone.
        QCOMPARE(popup->status(),
                 QStringLiteral("The entry is no longer in the vault; nothing was saved."));
        const FieldList renamed{"Elsewhere", "otter", "fish123", "typed"};
        QCOMPARE(ui.stored(), (std::vector<FieldList>{renamed, Mail}));

        // One changed elsewhere under its title is said to be changed, not gone.
        const FieldList elsewhere{"Third", "otter", "changed", "typed"};
        // Brings the title Third back but with another password, "changed" instead of "fish123".
        // The title is found and the entry is not the one the dialog holds, which gets the other
        // message.
        Password_Read_Write::EditPassword(renamed, elsewhere, SignedIn::key());
        ui.press(toggle);
        ui.press(widget(popup, "edit"));
        ui.press(widget(ui.top()->content(), "yes"));
        QVERIFY(popup->status().startsWith(
            QStringLiteral("The entry was changed elsewhere since it was opened")));
        // The change made elsewhere survives; the older texts in the dialog must not overwrite it.
        QCOMPARE(ui.stored(), (std::vector<FieldList>{elsewhere, Mail}));

        // Backing out leaves the texts as typed.
        ui.press(toggle);
        title->setProperty("text", QStringLiteral("Fourth"));
        ui.press(widget(popup, "edit"));
        QVERIFY(ui.topIs("Edit Confirmation"));
        ui.press(widget(ui.top()->content(), "close"));
        QVERIFY(ui.topIs("Entry Information"));
        // Backing out is no refusal: the new title stays in the field, where a clash would have
        // put the old one back.
        QCOMPARE(text(title), QStringLiteral("Fourth"));
        QCOMPARE(ui.stored(), (std::vector<FieldList>{elsewhere, Mail}));
    }

    void anEditWithACharacterTheCipherCannotStoreIsRefused() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui.main->refresh();
        ui.list->poppassword(0);
        auto* popup = ui.topContent<passwordpopup>();
        ui.press(widget(popup, "edittoggle"));
        // The ï lies outside ASCII. The question is asked as usual, and the refusal comes after
        // "yes" in a dialog that names the field at fault.
        widget(popup, "notes")->setProperty("text", QStringLiteral("na\u00efve"));
        ui.press(widget(popup, "edit"));
        ui.press(widget(ui.top()->content(), "yes"));
        QVERIFY(ui.topIs("Entry Not Stored"));
        QVERIFY(text(widget(ui.top()->content(), "info")).contains(QStringLiteral("notes")));
        QCOMPARE(ui.stored(), std::vector<FieldList>{Bank});
    }

    void notesShowTheirLineBreaksAndAnEditKeepsThem() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        // A line break in notes is stored as the character 0x1F. The escape ends before "two"
        // because t is no hex digit; a text starting with a letter from a to f would be swallowed
        // into the number.
        SignedIn::store({"Lines", "otter", "fish123", "one\x1Ftwo"});
        ui.main->refresh();
        ui.list->poppassword(0);
        auto* popup = ui.topContent<passwordpopup>();
        QQuickItem* notes = widget(popup, "notes");
        QCOMPARE(text(notes), QStringLiteral("one\ntwo"));

        // Refused first, so that the dialog still holds the entry as stored: a line break
        // added; then another field changed, the notes going back as they were.
        ui.press(widget(popup, "edittoggle"));
        notes->setProperty("text", QStringLiteral("one\ntwo\nthree"));
        ui.press(widget(popup, "edit"));
        ui.press(widget(ui.top()->content(), "yes"));
        QVERIFY(ui.topIs("Entry Not Stored"));
        QVERIFY(text(widget(ui.top()->content(), "info")).contains(QStringLiteral("line break")));
        ui.top()->dismiss();
        QVERIFY(ui.topIs("Entry Information"));
        // After this refusal the dialog is still in editing, with the typed text in place, so the
        // notes can be put right without pressing the toggle again.
        QVERIFY(widget(popup, "edittoggle")->property("checked").toBool());

        // The text is again what the stored notes look like on screen, so the edit of the user
        // name goes through and the break is stored as 0x1F, as it was before.
        notes->setProperty("text", QStringLiteral("one\ntwo"));
        widget(popup, "username")->setProperty("text", QStringLiteral("seal"));
        ui.press(widget(popup, "edit"));
        ui.press(widget(ui.top()->content(), "yes"));
        QCOMPARE(ui.stored(), (std::vector<FieldList>{{"Lines", "seal", "fish123", "one\x1Ftwo"}}));
    }

    // Notes of a megabyte without a line break would take the text layout most of a minute:
    // they are shown in part, said so, and kept whole by an edit of another field.
    void longNotesAreShownInPartAndKeptWhole() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        // One shifted left by 20 is 1,048,576 characters, the total that the status line gives.
        const std::string notes(std::size_t{1} << 20, 'x');
        SignedIn::store({"Long", "otter", "fish123", notes});
        ui.main->refresh();
        ui.list->poppassword(0);
        auto* popup = ui.topContent<passwordpopup>();
        QVERIFY(popup->notesCut());
        // The field holds the cut text, so its size shows how much reached the text layout, while
        // the whole notes stay with the dialog.
        QCOMPARE(text(widget(popup, "notes")).size(), 20000);
        QCOMPARE(popup->status(),
                 QStringLiteral("The first 20,000 of 1,048,576 characters are shown."));
        ui.press(widget(popup, "edittoggle"));
        // Editing is on, yet the notes stay locked. If they could be changed, a save would have
        // just the 20,000 characters shown to put in place of the full text.
        QVERIFY(widget(popup, "notes")->property("readOnly").toBool());
        widget(popup, "username")->setProperty("text", QStringLiteral("seal"));
        ui.press(widget(popup, "edit"));
        ui.press(widget(ui.top()->content(), "yes"));
        // The whole million characters are compared, so a save that wrote the part on screen would
        // fail here.
        QCOMPARE(ui.stored(), (std::vector<FieldList>{{"Long", "seal", "fish123", notes}}));
    }

    void goBackSwitchesInstantlyFromThenOn() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        // A duration other than zero is set first; otherwise the zero at the end would prove
        // nothing.
        ui.root->setTransitionDuration(0.2);
        ui.main->refresh();
        ui.root->setCurrent(QStringLiteral("PassDisp"));
        ui.press(widget(ui.list, "goback"));
        // Read straight after the press, without a wait. The duration stays at zero afterwards, so
        // later changes of screen are instant too.
        QCOMPARE(ui.root->current(), QStringLiteral("Main"));
        QCOMPARE(ui.root->transitionDuration(), 0.0);
    }
};

QTEST_MAIN(EntryListTest)
#include "EntryListTest.moc"
