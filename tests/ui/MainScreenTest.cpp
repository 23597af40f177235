/*
 * Drives the main screen through its widgets, as a user would, and checks the inputs, the dialogs,
 * the stored entries and the clipboard afterwards. Most tests build their own signed-in session,
 * bring up the main screen, act on widgets found by object name and then compare texts, looks and
 * the vault's contents. The helpers at the top fill the entry inputs and recognise the error look,
 * the normal look and the confirmation labels. Timed behaviour is tested by advancing the ui clock
 * by a number of seconds, so the order of actions and advances within a test matters.
 */
#include "SignedIn.h"

#include "ui/dialogs/MainContents.h"
#include "ui/frame/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <array>

using namespace tollivar;
using tollivar::testing::colour;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

// Sets the four entry inputs by object name. Only title and password vary; the username and notes
// are fixed, and the first test expects exactly these values in the stored entry, so changing them
// here means changing them there.
void fillEntry(SignedIn& ui, const QString& title, const QString& password) {
    setText(ui.main, "description", title);
    setText(ui.main, "username", QStringLiteral("otter@river.example"));
    setText(ui.main, "passw", password);
    setText(ui.main, "notes", QStringLiteral("kept by the river"));
}

// The error look is two things at once: the hint that replaces the usual placeholder and a red
// background. The placeholder is checked as a property, so this works whether or not the input
// also holds text.
bool hasErrorLook(const QQuickItem* input, const char* hint) {
    return input->property("placeholderText").toString() == QString::fromUtf8(hint) &&
           colour(input, "backgroundColor") == colour(0.8, 0, 0);
}

// The divisor is 255.0 and not 255 because integer division would turn 45 / 255 into 0 and compare
// against black.
bool hasNormalLook(const QQuickItem* input, const char* hint) {
    return input->property("placeholderText").toString() == QString::fromUtf8(hint) &&
           colour(input, "backgroundColor") == colour(45 / 255.0, 45 / 255.0, 45 / 255.0);
}

int shownAddedLabels(const MainWindow* main) {
    int shown = 0;
    for (const QQuickItem* label : main->addedLabels()) {
        // The conditional binds looser than &&, so a label adds 1 only when it is visible and has
        // the right text. A label that is still in the list but hidden adds 0.
        shown += label->isVisible() && text(label) == QStringLiteral("Password Added!") ? 1 : 0;
    }
    return shown;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data is not a test itself: it
// supplies the rows for the slot of the same name, which then runs once per row and reads its
// values with QFETCH.
class MainScreenTest : public QObject {
    Q_OBJECT

private slots:
    void anAddStoresTheEntryEmptiesTheInputsAndMasksTheGeneratedPassword() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        setText(ui.main, "n", QStringLiteral("16"));
        ui.click(widget(ui.main, "generate"));
        const QString generated = text(widget(ui.main, "passwgen"));
        QCOMPARE(generated.size(), 16);
        // Moves the generated password into the entry's own password input, so the add below
        // stores a value the test already knows.
        ui.click(widget(ui.main, "use"));
        QCOMPARE(text(widget(ui.main, "passw")), generated);

        fillEntry(ui, QStringLiteral("River Bank"), generated);
        ui.click(widget(ui.main, "add"));
        QVERIFY(ui.topIs("New Entry Added!"));
        QCOMPARE(ui.top()->look().autoDismiss, true);
        // The fields of a stored entry come in the order title, username, password, notes.
        // Comparing the whole vector also proves that exactly one entry was written.
        QCOMPARE(ui.stored(),
                 (std::vector<FieldList>{{"River Bank", "otter@river.example",
                                          generated.toStdString(), "kept by the river"}}));
        for (const char* input : {"description", "username", "passw", "notes"}) {
            QCOMPARE(text(widget(ui.main, input)), QString());
        }
        // The size field starts over at the length last generated with.
        QCOMPARE(text(widget(ui.main, "n")), QStringLiteral("16"));
        QCOMPARE(shownAddedLabels(ui.main), 1);

        // The generated password stays, masked, until Show; a new one shows.
        QQuickItem* passwgen = widget(ui.main, "passwgen");
        QCOMPARE(text(passwgen), generated);
        QCOMPARE(passwgen->property("echoMode").toInt(), 2); // TextInput.Password
        QQuickItem* reveal = widget(passwgen, "reveal");
        QCOMPARE(text(reveal), QStringLiteral("Show"));

        // Only the first entry of an empty vault is announced.
        ui.clickOutside();
        QVERIFY(ui.top() == nullptr);
        // Each click on the button flips the echo mode: 0 shows the text, 2 masks it. The second
        // click leaves it masked, which the check after the next generate depends on.
        ui.click(reveal);
        QCOMPARE(passwgen->property("echoMode").toInt(), 0);
        ui.click(reveal);
        QCOMPARE(passwgen->property("echoMode").toInt(), 2);
        fillEntry(ui, QStringLiteral("Second Bank"), QStringLiteral("x"));
        ui.click(widget(ui.main, "add"));
        QVERIFY(ui.top() == nullptr);
        QCOMPARE(ui.stored().size(), std::size_t{2});

        // The field was last left masked, so finding mode 0 here shows that generating unmasks by
        // itself, without a click on Show.
        ui.click(widget(ui.main, "generate"));
        QCOMPARE(passwgen->property("echoMode").toInt(), 0);
        QVERIFY(text(passwgen) != generated);
    }

    // The size field starts at the length this computer remembers, 20 at first: the one last
    // generated with, which the button beside the password uses too.
    void theSizeFieldStartsAtTheRememberedLength() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QQuickItem* n = widget(ui.main, "n");
        // The test above generated at length 16, so seeing 20 here also requires that a new
        // session starts without a length remembered from an earlier one.
        QCOMPARE(text(n), QStringLiteral("20"));
        ui.click(widget(ui.main, "generateentry"));
        QCOMPARE(text(widget(ui.main, "passw")).size(), 20);

        setText(ui.main, "n", QStringLiteral("33"));
        // This click is what makes 33 the remembered length. The second button fills the password
        // input directly and takes its length from there, giving 33 characters instead of the
        // earlier 20.
        ui.click(widget(ui.main, "generate"));
        ui.click(widget(ui.main, "generateentry"));
        QCOMPARE(text(widget(ui.main, "passw")).size(), 33);
        ui.showList();
        // Leaving for the list empties the size field, so the 33 found after coming back was
        // filled in again and not merely left over.
        QCOMPARE(text(n), QString());
        ui.root->setCurrent(QStringLiteral("Main"));
        QCOMPARE(text(n), QStringLiteral("33"));

        // A refused size is not remembered; Clear starts the field over.
        setText(ui.main, "n", QStringLiteral("7"));
        ui.click(widget(ui.main, "generate"));
        QVERIFY(ui.topIs("Entry Error!"));
        ui.click(widget(ui.top()->content(), "close"));
        ui.click(widget(ui.main, "clear"));
        QCOMPARE(text(widget(ui.main, "passwgen")), QString());
        // The refused 7 was the last text in the field, so 33 shows that Clear goes back to the
        // last accepted length.
        QCOMPARE(text(n), QStringLiteral("33"));
    }

    void aRefusedAddStoresNothingAndShowsTheErrorLooks_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("password");
        QTest::newRow("title too short") << "ab"
                                         << "secret";
        QTest::newRow("title too long") << QString(31, QLatin1Char('t')) << "secret";
        // Differs from the entry stored by the test, "River Bank", only in case, so titles have to
        // be compared without regard to case for this row to be refused.
        QTest::newRow("title of another entry in other case") << "RIVER bank"
                                                              << "secret";
        QTest::newRow("empty password") << "Mountain Pass"
                                        << "";
    }

    void aRefusedAddStoresNothingAndShowsTheErrorLooks() {
        QFETCH(QString, title);
        QFETCH(QString, password);
        SignedIn ui;
        QVERIFY(ui.showMain());
        // Written to the vault directly, before the add, so that the duplicate row has a title to
        // clash with. It is also the single entry the count below expects.
        SignedIn::store({"River Bank", "", "p", ""});

        fillEntry(ui, title, password);
        ui.click(widget(ui.main, "add"));
        QVERIFY(ui.topIs("Entry Error!"));
        QCOMPARE(ui.top()->look().autoDismiss, false);
        // Both inputs take the error look whichever one was at fault: the title rows mark the
        // password too, and the empty password row marks the title.
        QVERIFY(hasErrorLook(widget(ui.main, "description"), "Invalid Add"));
        QVERIFY(hasErrorLook(widget(ui.main, "passw"), "Invalid Add"));
        // The refused title stays in its input so that the user can correct it.
        QCOMPARE(text(widget(ui.main, "description")), title);
        QCOMPARE(ui.stored().size(), std::size_t{1});
        QCOMPARE(shownAddedLabels(ui.main), 0);

        // Going to the list keeps the typed texts and restores the normal looks.
        ui.click(widget(ui.top()->content(), "close"));
        ui.click(widget(ui.main, "entries"));
        QVERIFY(hasNormalLook(widget(ui.main, "description"), "Entry Title"));
        QVERIFY(hasNormalLook(widget(ui.main, "passw"), "Password"));
        QCOMPARE(text(widget(ui.main, "description")), title);
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
    }

    // A half-typed entry waits on the main screen while the user looks something up in the
    // list, whichever way there and back; the generator starts over; a sign-out wipes it all.
    void aHalfTypedEntryOutlivesATripToTheListButNotTheSignOut_data() {
        QTest::addColumn<QByteArray>("there");
        QTest::addColumn<QByteArray>("back");
        QTest::newRow("Ctrl+F, Ctrl+N") << QByteArray("ctrl+f") << QByteArray("ctrl+n");
        QTest::newRow("Ctrl+F, Go Back") << QByteArray("ctrl+f") << QByteArray("goback");
        QTest::newRow("View Entries, Go Back") << QByteArray("entries") << QByteArray("goback");
        QTest::newRow("View Entries, Ctrl+N") << QByteArray("entries") << QByteArray("ctrl+n");
    }
    void aHalfTypedEntryOutlivesATripToTheListButNotTheSignOut() {
        QFETCH(QByteArray, there);
        QFETCH(QByteArray, back);
        using tollivar::testing::key;
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store({"River Bank", "", "p", ""});
        // Matched to the input names below by position, so both lists must keep the same order and
        // length.
        const QStringList typed{QStringLiteral("Mountain Hut"), QStringLiteral("otter"),
                                QStringLiteral("half-typed pw"), QStringLiteral("key under")};
        const std::array<const char*, 4> inputs{"description", "username", "passw", "notes"};
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            ui.type(widget(ui.main, inputs[i]), typed[int(i)]);
        }
        setText(ui.main, "n", QStringLiteral("12"));
        // Makes 12 the last used length and puts a password in the generator's output, so the
        // later checks can tell that the output was emptied while the length was kept.
        ui.click(widget(ui.main, "generate"));
        QCOMPARE(text(widget(ui.main, "passwgen")).size(), 12);

        const auto goThere = [&] {
            if (there == "ctrl+f") {
                key(ui, Qt::Key_F, Qt::ControlModifier);
            } else {
                ui.press(widget(ui.main, "entries"));
            }
            QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        };
        goThere();
        // Only the stored entry is listed; the one being typed has not reached the vault.
        QCOMPARE(tollivar::testing::rowTexts(ui.list), QStringList{"River Bank"});
        if (back == "ctrl+n") {
            key(ui, Qt::Key_N, Qt::ControlModifier);
        } else {
            ui.press(widget(ui.list, "goback"));
        }
        QCOMPARE(ui.root->current(), QStringLiteral("Main"));
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            QCOMPARE(text(widget(ui.main, inputs[i])), typed[int(i)]);
        }
        QCOMPARE(text(widget(ui.main, "passwgen")), QString());
        QCOMPARE(text(widget(ui.main, "n")), QStringLiteral("12")); // the length last used

        // Signed out from the list, with the entry still typed on the main screen.
        goThere();
        key(ui, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(ui.root->current(), QStringLiteral("login"));
        // The inputs belong to a screen that was not the current one at sign-out, so wiping only
        // the visible screen would fail here.
        for (const char* input : inputs) {
            QCOMPARE(text(widget(ui.main, input)), QString());
        }
    }

    void anAddWithACharacterTheCipherCannotStoreSaysWhichAndStoresNothing() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        fillEntry(ui, QStringLiteral("Caf\u00e9 Wi-Fi"), QStringLiteral("secret"));
        ui.click(widget(ui.main, "add"));
        QVERIFY(ui.topIs("Entry Not Stored"));
        const QString message = text(widget(ui.top()->content(), "info"));
        // The message has to name both the input at fault and the offending character. The last
        // argument prints the actual message when the check fails.
        QVERIFY2(message.contains(QStringLiteral("title")) &&
                     message.contains(QStringLiteral("\u00e9")),
                 qPrintable(message));
        QVERIFY(ui.stored().empty());
        QCOMPARE(text(widget(ui.main, "description")), QStringLiteral("Caf\u00e9 Wi-Fi"));
    }

    void theGeneratorTakesSizesFrom8To50_data() {
        QTest::addColumn<QString>("size");
        // The rows 7 and 8, and 50 and 51, sit on either side of the two limits, so a limit that
        // is off by one fails a row.
        QTest::addColumn<int>("length"); // 0: refused
        QTest::newRow("7") << "7" << 0;
        QTest::newRow("8") << "8" << 8;
        QTest::newRow("50") << "50" << 50;
        QTest::newRow("51") << "51" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("with a letter") << "1a" << 0;
        // These are the digits one and two in another script. They count as the number 12, so the
        // size is read by digit value and not by ASCII code.
        QTest::newRow("Arabic-Indic digits") << "\u0661\u0662" << 12;
    }

    void theGeneratorTakesSizesFrom8To50() {
        QFETCH(QString, size);
        QFETCH(int, length);
        SignedIn ui;
        QVERIFY(ui.showMain());
        // A known text in the output lets the refused rows show that a refusal leaves the earlier
        // password in place.
        setText(ui.main, "passwgen", QStringLiteral("earlier"));
        setText(ui.main, "n", size);
        ui.click(widget(ui.main, "generate"));
        QQuickItem* n = widget(ui.main, "n");
        if (length == 0) {
            QVERIFY(ui.topIs("Entry Error!"));
            QVERIFY(hasErrorLook(n, "Invalid\nSize"));
            QCOMPARE(text(widget(ui.main, "passwgen")), QStringLiteral("earlier"));
        } else {
            QVERIFY(ui.top() == nullptr);
            QVERIFY(hasNormalLook(n, "Password\nSize"));
            QCOMPARE(text(widget(ui.main, "passwgen")).size(), length);
            // The field keeps the text as it was entered: the Arabic-Indic row still shows its own
            // digits, not "12".
            QCOMPARE(text(n), size);
        }
    }

    void twoQuickAddsKeepTheLabelUntil3SecondsAfterTheSecond() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        // With an entry already in the vault, the adds below do not raise the dialog that
        // announces the first one.
        SignedIn::store({"First", "", "p", ""});
        fillEntry(ui, QStringLiteral("Second"), QStringLiteral("p"));
        ui.click(widget(ui.main, "add"));
        ui::Clock::advance(2.0);
        fillEntry(ui, QStringLiteral("Third"), QStringLiteral("p"));
        ui.click(widget(ui.main, "add"));
        QCOMPARE(shownAddedLabels(ui.main), 2);

        // Past the first label's 3 s, the second still shows.
        ui::Clock::advance(1.5);
        QCOMPARE(shownAddedLabels(ui.main), 1);
        // Counting from the first add, the second came at 2.0 s and its label ends at 5.0 s. The
        // clock was at 3.5 s, past the first label's 3.0 s, and now reaches 2.0 + 1.5 + 1.5 = 5.0
        // s, so the label must be gone at the limit itself.
        ui::Clock::advance(1.5);
        QCOMPARE(shownAddedLabels(ui.main), 0);
    }

    void signingOutLeavesNoKeyNoTextAndNoDialog() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        // The steps up to the sign-out leave something in each place that is checked afterwards:
        // entry inputs, generator, clipboard, search text and a dialog. Without them the checks
        // for emptiness would pass with nothing having been cleared.
        fillEntry(ui, QStringLiteral("ab"), QString());
        setText(ui.main, "n", QStringLiteral("12"));
        ui.click(widget(ui.main, "generate"));
        ui.click(widget(ui.main, "copy"));
        const QString copied = text(widget(ui.main, "passwgen"));
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        ui.main->refresh();
        widget(ui.list, "searchbar")->setProperty("text", QStringLiteral("River"));
        ui.main->p_size_popup(rules::sizeRule(""));

        ui.main->sign_out();
        ui.root->setCurrent(QStringLiteral("login"));
        QVERIFY(!ui::signedInVault());
        QVERIFY(ui.top() == nullptr);
        for (const char* input : {"description", "username", "passw", "notes", "n", "passwgen"}) {
            QCOMPARE(text(widget(ui.main, input)), QString());
        }
        QCOMPARE(text(widget(ui.list, "searchbar")), QString());
        QVERIFY(ui.list->listPanel() == nullptr);
        // The clipboard still held the copied password, so sign-out has to clear it without
        // waiting for the delay.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    void theSignOutButtonLeadsBackToSignIn() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        ui.click(widget(ui.main, "signout"));
        // Polls while events are processed, because the change of screen need not be complete when
        // the click returns.
        QTRY_COMPARE(ui.root->current(), QStringLiteral("login"));
        QVERIFY(!ui::signedInVault());
    }

    void theClipboardIsClearedAfterItsDelayOnlyWhenUnchanged_data() {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("unchanged") << false;
        QTest::newRow("changed by the user") << true;
    }

    void theClipboardIsClearedAfterItsDelayOnlyWhenUnchanged() {
        QFETCH(bool, changedMeanwhile);
        // The clipboard needs no vault, so a plain session without a signed-in user is enough.
        UiSession ui;
        ui::Clipboard::instance().copy(QStringLiteral("hunter22"), QStringLiteral("Password"), 0.2);
        QClipboard* clipboard = QGuiApplication::clipboard();
        QCOMPARE(clipboard->text(), QStringLiteral("hunter22"));
        // Clipboard managers that know this KDE type keep an entry marked "secret" out of their
        // history.
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
                 QByteArray("secret"));
        if (changedMeanwhile) {
            clipboard->setText(QStringLiteral("a recipe"));
        }
        ui::Clock::advance(0.1);
        QVERIFY(!clipboard->text().isEmpty());
        ui::Clock::advance(0.4);
        // 0.5 s have passed against a delay of 0.2 s. The copied password is gone, but a text the
        // user copied in the meantime must survive.
        QCOMPARE(clipboard->text(), changedMeanwhile ? QStringLiteral("a recipe") : QString());

        // A later copy is not cut short by the timer of an earlier one.
        ui::Clipboard::instance().copy(QStringLiteral("first"), QStringLiteral("Password"), 0.2);
        ui::Clock::advance(0.1);
        ui::Clipboard::instance().copy(QStringLiteral("second"), QStringLiteral("Password"), 0.4);
        // The second copy came at 0.1 s with a delay of 0.4 s, so it is due at 0.5 s. At 0.3 s the
        // first copy's 0.2 s are over, yet the second text must still be there; the next advance
        // reaches 0.5 s and clears it.
        ui::Clock::advance(0.2);
        QCOMPARE(clipboard->text(), QStringLiteral("second"));
        ui::Clock::advance(0.2);
        QCOMPARE(clipboard->text(), QString());
    }

    void aVaultThatTheKeyCannotOpenIsReportedAndTheProgramStaysUp() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store({"River Bank", "", "p", ""});
        // The entry above was stored under the session's own key. Swapping in a vault with a key
        // derived from another password makes that entry unreadable while the user still counts as
        // signed in.
        ui::signedInVault() = Vault::forKey(DeriveKey("another master password"));
        ui.click(widget(ui.main, "entries"));
        QVERIFY(ui.topIs("Vault Error"));
        QVERIFY(
            text(widget(ui.top()->content(), "info")).contains(QStringLiteral("sign in again")));
        ui.click(widget(ui.top()->content(), "close"));

        // Title and password both satisfy the input rules, so the dialog below comes from the
        // vault and not from a refused input.
        fillEntry(ui, QStringLiteral("Mountain"), QStringLiteral("p"));
        ui.root->setCurrent(QStringLiteral("Main"));
        ui.main->Add_New_Password();
        QVERIFY(ui.topIs("Vault Error"));
    }
};

// Supplies main() and runs the slots of the class. The .moc include has to follow because a
// Q_OBJECT class defined in a .cpp file needs its generated code compiled in after the class
// definition.
QTEST_MAIN(MainScreenTest)
#include "MainScreenTest.moc"
