/*
 * Drives sharing, importing, backup and restore through the dialogs of a signed-in session, and
 * checks both what the dialogs say and what ends up in the files and in the vault. A test builds a
 * SignedIn, shows the main screen, stores its entries, then goes through the dialogs with the
 * helpers below, which work on whichever dialog is on top. Shares are written under Export and
 * imports read from Import, so a test that plays both sides carries the file across itself. An
 * import gives its result from a timer, so the timers have to run between pressing submit and
 * reading the result dialog.
 */
#include "SignedIn.h"
#include "modules/Password_Read_Write.h"
#include "vault/VaultPaths.h"

#include "cipher/Sealing.h"
#include "formats/ShareFile.h"
#include "modules/Sharing.h"
#include "support/NonAsciiPassword.h"
#include "ui/dialogs/BackupContents.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/ShareContents.h"
#include "ui/widgets/Theme.h"
#include "vault/Backup.h"

#include <QDir>

using namespace tollivar;
using tollivar::testing::colour;
using tollivar::testing::focusedName;
using tollivar::testing::key;
using tollivar::testing::resultInfo;
using tollivar::testing::rowTexts;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::SignedInPassword;
using tollivar::testing::SignedInUser;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

// Fields in order: title, user name, password, notes. Both Bank and Mail have "otter" in the user
// name and no title has it, which the filter test relies on; changing these values changes what
// that test finds.
const FieldList Bank{"Bank", "otter", "fish123", "river"};
const FieldList Mail{"Mail", "otter@river.example", "pebble", ""};
const FieldList Library{"Library", "reader", "quiet", "card 7"};

// Exactly 12 characters, counting the space: 6 + 1 + 5. This is the shortest common password the
// chooser takes, so losing one character here would turn the successful shares into refusals.
const QString Common = QStringLiteral("twelve chars");

// The result texts are compared whole, with their colour markup, line breaks and spelling, so they
// must follow the program's wording to the letter. A share made adds a line of its own with the
// counts, which the tests append.
const QString SharedChosen = QStringLiteral(
    "The password entries choosen from [color=00abae]your data[/color] have been exported to a "
    "share file in [color=ffcc00]Desktop/Tollivar Files directory[/color]\nYou can now share "
    "this file with the intended users.");
const QString SharedAll = QStringLiteral(
    "All password entries from [color=00abae]your data[/color] have been exported to a share "
    "file in [color=ffcc00]Desktop/Tollivar Files directory[/color]\nYou can now share this "
    "file with the intended users.");
// The same text is expected whichever rule was broken: it lists the rules rather than the one that
// failed. The version for chosen entries ends with a line about titles that the version for
// sharing everything lacks.
const QString RefusedChosen = QStringLiteral(
    "Share File could not be created.\n\u2022Common Password must be atleast [color=c30101]12 "
    "characters long.[/color]\n\u2022Enter atleast [color=c30101]one username[/color] to share "
    "with.\nEnter atleast one title of an entry to share.");
const QString RefusedAll = QStringLiteral(
    "Share File could not be created.\n\u2022Common Password must be atleast [color=c30101]12 "
    "characters long.[/color]\n\u2022Enter atleast [color=c30101]one username[/color] to share "
    "with.");
// Expected also when nothing was added, as when the vault has every title already; the line
// appended after it tells how many entries came in and how many were left out.
const QString Imported = QStringLiteral(
    "All password entries from the [color=00abae]imported password file[/color] have been "
    "imported here.\nThese entries can be found in the [color=00abae]view passwords "
    "screens.[/color]");
// One text for a wrong common password, an empty one and a user the file does not name, so the
// tests cannot tell from it which of them was the cause.
const QString ImportFailed = QStringLiteral(
    "The import process has [color=c30101]failed.[/color]\n\u2022 The import file maybe "
    "corrupted\n\u2022 Your [color=c30101]username/common-password[/color] has failed to "
    "authenticate.");

bool hidesWhatIsTyped(const QQuickItem* input) {
    // The QML enum value arrives as a plain int, so it is compared by number. The mode that shows
    // the text while it is being edited is 3 and does not count as hidden here.
    constexpr int PasswordEcho = 2; // TextInput.Password
    return input->property("echoMode").toInt() == PasswordEcho;
}

// A dialog's look in one line: title | alignment | size | background | how it closes.
QString describe(const ui::Dialog* dialog) {
    // A missing dialog gives a text too, so a failed comparison prints "<no dialog>" instead of
    // reading through null. The sign-out test calls this with null on its passing path, for the
    // message it hands to QVERIFY2.
    if (dialog == nullptr) {
        return QStringLiteral("<no dialog>");
    }
    const ui::DialogLook& look = dialog->look();
    // Each arg call fills the lowest markers still open, so the calls must stay in the order of
    // the markers: title and alignment together, then width, height, and last background and
    // closing. A result dialog reads "Share Failed! | centre | 400x200 | UI/popup400x200.png |
    // closes outside".
    return QStringLiteral("%1 | %2 | %3x%4 | %5 | %6")
        .arg(look.title, look.align == ui::TitleAlign::Centre ? "centre" : "left")
        .arg(look.size.width())
        .arg(look.size.height())
        .arg(look.background, look.autoDismiss ? "closes outside" : "stays");
}

QString exchangePath(const char* name) {
    // Nothing is put between folder and name, so the name has to start with a slash. The folder is
    // asked for on each call rather than kept, because the home folder changes from session to
    // session.
    return QString::fromStdString(exchangeFolder()) + QLatin1String(name);
}
QString exportPath() {
    return exchangePath("/Export/ShareFile.dat");
}
QString importPath() {
    // Same file name as the export but another folder: an exported share is not found by the
    // import until a test copies it here.
    return exchangePath("/Import/ShareFile.dat");
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that is missing or cannot be opened gives no bytes, the same as an empty one. Tests
    // that care about the difference check QFile::exists as well.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a share file holds, opened with the common password.
struct Opened {
    // In the order the file holds them, with duplicates kept, so a title named twice shows up
    // twice.
    QStringList titles;
    // As cut from the input, spaces included: "Ann, Bo" is expected to give "Ann" and " Bo".
    QStringList recipients;
};
Opened openShare(const QString& common) {
    // Reads the exported file, so it must run in the session that shared it. The steps undo the
    // sealing: derive the key from the common password, unseal the text, then parse it into
    // entries and recipients.
    const QByteArray sealed = fileBytes(exportPath());
    const std::string text =
        UnsealText(DeriveKey(common.toStdString()), std::string(sealed.constData(), sealed.size()));
    const share::ShareText opened(text);
    Opened result;
    for (const std::string& entry : opened.entries()) {
        // An entry is one line of joined fields and the title is the first of them.
        result.titles << QString::fromStdString(splitFields(entry).at(0));
    }
    for (const std::string& name : opened.recipients()) {
        result.recipients << QString::fromStdString(name);
    }
    return result;
}

// Signs in again in the dialog on top, with the account's own credentials unless told.
void signInAgain(SignedIn& ui, const QString& user = QString::fromLatin1(SignedInUser),
                 const QString& password = QString::fromLatin1(SignedInPassword)) {
    // Both the share and the import sign-in use the same object names, so this serves either. The
    // content is fetched once, before the press, since a successful sign-in puts another dialog on
    // top; a dialog must be open when this is called.
    QObject* content = ui.top()->content();
    setText(content, "username", user);
    setText(content, "p", password);
    ui.press(widget(content, "authenticate"));
}

Choose_Export* openChooser(SignedIn& ui) {
    ui.press(widget(ui.main, "share"));
    signInAgain(ui);
    // Callers check for null before using the chooser, which also catches a sign-in that did not
    // lead to it.
    return ui.topContent<Choose_Export>();
}

// The chooser's tick list as shown: "[x] title (user name)" a row.
QStringList tickRows(Choose_Export* chooser) {
    QQuickItem* view = widget(chooser, "sharelist");
    QStringList rows;
    // The count is of the rows shown, so a filter makes it smaller and index 0 is then the first
    // row that passes the filter.
    const int count = view->property("count").toInt();
    // The view makes its rows once laid out; a row still missing shows in the list.
    static_cast<void>(QTest::qWaitFor([view, count] {
        // The last row is asked for because once it exists the ones before it are expected too.
        // Waiting runs the event loop, which lets the view do its layout.
        QQuickItem* last = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, last),
                                  Q_ARG(int, count - 1));
        // An empty list has no last row to wait for, so a count of 0 ends the wait at once;
        // without this a filter that matches nothing would wait until the timeout.
        return count == 0 || last != nullptr;
    }));
    for (int i = 0; i < count; ++i) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, i));
        // The wait's outcome is dropped on purpose: a row that did not appear in time becomes
        // "<not made>", and the comparison that follows fails with the whole list in its message.
        // A ticked Bank reads "[x] Bank (otter)".
        rows << (row == nullptr ? QStringLiteral("<not made>")
                                : QStringLiteral("[%1] %2 (%3)")
                                      .arg(row->property("checked").toBool() ? "x" : " ",
                                           row->property("title").toString(),
                                           row->property("userName").toString()));
    }
    return rows;
}

void pressRow(SignedIn& ui, Choose_Export* chooser, int index) {
    // The index is that of the row as shown now, after filtering, not its place among the stored
    // entries. The row must have been made already; chooserWith sees to that when it opens the
    // chooser.
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(widget(chooser, "sharelist"), "itemAtIndex",
                              Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
    ui.press(row);
}

// Signs in with these entries stored and opens the chooser.
Choose_Export* chooserWith(SignedIn& ui, std::initializer_list<FieldList> entries) {
    // Null covers both a main screen that did not show and a chooser that did not open, so one
    // check in the caller is enough.
    if (!ui.showMain()) {
        return nullptr;
    }
    for (const FieldList& entry : entries) {
        SignedIn::store(entry);
    }
    Choose_Export* chooser = openChooser(ui);
    if (chooser != nullptr) {
        // Called for its wait and not for its result: a row pressed right after opening might not
        // exist yet.
        tickRows(chooser);
    }
    return chooser;
}

// Shares what the chooser names with Ann; gives the result dialog's text.
QString shareWithAnn(SignedIn& ui, Choose_Export* chooser) {
    // The titles are left as the test has typed or ticked them. The result dialog stays open on
    // top when this returns, so a test that goes on with the chooser has to close it first.
    setText(chooser, "target_username", QStringLiteral("Ann"));
    setText(chooser, "commonpassw", Common);
    ui.press(widget(chooser, "export_selected"));
    return resultInfo(ui);
}

// Runs the import through its dialogs from the main screen, as the account's user.
void importThroughTheDialogs(SignedIn& ui, const QString& common) {
    ui.press(widget(ui.main, "import"));
    signInAgain(ui);
    setText(ui.top()->content(), "commonpassw", common);
    // Returns with the import still pending. The caller runs the timers before looking for the
    // result dialog.
    ui.press(widget(ui.top()->content(), "submit"));
}

// Asks the backup dialog on top to restore, and says yes to its question.
void restoreConfirmed(SignedIn& ui) {
    ui.press(widget(ui.topContent<Backup>(), "import_backup"));
    // QVERIFY returns from this helper alone: on a failure the calling test is marked as failed
    // but still runs its next lines.
    QVERIFY(ui.topIs("Restore Confirmation"));
    ui.press(widget(ui.top()->content(), "yes"));
}

// Puts a share file where the import looks for it, as its recipient would.
void receive(const QByteArray& shareFile) {
    QFile received(importPath());
    // QVERIFY needs a function that returns void, which is why this gives nothing back. The file
    // is closed, and its buffer written out, when it goes out of scope at the end, before the
    // import reads it.
    QVERIFY(received.open(QIODevice::WriteOnly));
    received.write(shareFile);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot named without it, which then runs once per row. The class keeps no state: a test makes
// its own session, so tests can run alone or in another order.
class ShareBackupTest : public QObject {
    Q_OBJECT

private slots:
    void theShareSignInFailsThenOpensTheChooser() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        ui.press(widget(ui.main, "share"));
        auto* signIn = ui.topContent<Login_Popup_export>();
        QVERIFY(signIn != nullptr);
        QCOMPARE(describe(ui.top()),
                 QStringLiteral("Authentication Prompt | left | 400x450 | UI/popup400x450.png | "
                                "stays"));
        QCOMPARE(text(widget(signIn, "explanation")),
                 QStringLiteral("This process will [color=00abae]enable you to share your "
                                "passwords with friends/family members.[/color]"));

        // The right user name with a wrong password; the import test below takes the opposite
        // case.
        signInAgain(ui, QString::fromLatin1(SignedInUser), QStringLiteral("not the password"));
        // The same content on top means that the failed try opened nothing and did not rebuild the
        // dialog.
        QVERIFY(ui.top()->content() == signIn);
        QCOMPARE(text(signIn->label()), QStringLiteral("Authentication Failed!"));
        QCOMPARE(signIn->label()->property("color").value<QColor>(),
                 tollivar::ui::theme::ErrorText);
        // The master password typed is gone after every try; the user name stays to be
        // corrected.
        QCOMPARE(text(signIn->p()), QString());
        QCOMPARE(text(signIn->username()), QString::fromLatin1(SignedInUser));

        signInAgain(ui);
        QCOMPARE(describe(ui.top()), QStringLiteral("Choose Entries to Share | centre | 720x575 | "
                                                    "UI/popup400x400.png | stays"));
        // The chooser opens above the sign-in dialog, which stays open beneath it with both its
        // inputs emptied.
        QCOMPARE(ui.root->openDialogs().size(), 2);
        QCOMPARE(text(signIn->label()), QStringLiteral("Authentication Failed!"));
        // A successful sign-in leaves the label's text but takes back its colour: 0, 171, 174 is
        // 00abae in hex, the colour the explanation is marked with, where the failure had shown
        // the error colour.
        QCOMPARE(colour(signIn->label(), "color"), colour(0, 171 / 255.0, 174 / 255.0));
        QCOMPARE(text(signIn->username()), QString());
        QCOMPARE(text(signIn->p()), QString());
        QVERIFY(ui.topContent<Choose_Export>()->property("selected").toBool());
        QVERIFY(hidesWhatIsTyped(widget(ui.top()->content(), "commonpassw")));
    }

    void theImportSignInFailsThenAsksForTheCommonPassword() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        ui.showList();
        // Started from the list here; the other import tests start from the button on the main
        // screen.
        ui.press(widget(ui.list, "import"));
        auto* signIn = ui.topContent<Login_Popup_import>();
        QVERIFY(signIn != nullptr);
        QCOMPARE(describe(ui.top()),
                 QStringLiteral("Authentication Prompt | left | 400x450 | UI/popup400x450.png | "
                                "stays"));
        QCOMPARE(text(widget(signIn, "explanation")),
                 QStringLiteral("This is an [color=00abae]import process of passwords[/color], "
                                "they will be added to your list if any."));
        QCOMPARE(widget(signIn, "explanationText")->property("font").value<QFont>().pixelSize(),
                 14);

        // A user name that is not the account's, with the account's own password, must fail just
        // as a wrong password does.
        signInAgain(ui, QStringLiteral("someone else"));
        QQuickItem* label = signIn->label();
        QCOMPARE(text(label), QStringLiteral("Authentication Failed!"));
        QCOMPARE(label->property("color").value<QColor>(), tollivar::ui::theme::ErrorText);
        QCOMPARE(text(signIn->p()), QString());
        // Counted from the bottom-left corner, as the explanatory label is placed.
        const QPointF centre(label->x() + label->width() / 2, label->y() + label->height() / 2);
        // Item coordinates count down from the top, so 72% up from the bottom is 28% down: in a
        // content 100 high the centre lies at 28.
        QCOMPARE(centre, QPointF(signIn->width() * 0.75, signIn->height() * (1 - 0.72)));

        signInAgain(ui);
        QCOMPARE(describe(ui.top()),
                 QStringLiteral("Common Password Required! | centre | 400x200 | "
                                "UI/popup400x200.png | stays"));
        QCOMPARE(ui.root->openDialogs().size(), 2);
        QCOMPARE(text(label), QStringLiteral("Authentication Failed!"));
        // Unlike the share sign-in, this one keeps the error colour after a success, and the next
        // check finds the label where the failure had put it.
        QCOMPARE(label->property("color").value<QColor>(), tollivar::ui::theme::ErrorText);
        QCOMPARE(QPointF(label->x() + label->width() / 2, label->y() + label->height() / 2),
                 centre);
        // The user name waits for the import, which takes it; the master password has served.
        QCOMPARE(text(signIn->username()), QString::fromLatin1(SignedInUser));
        QCOMPARE(text(signIn->p()), QString());
        QVERIFY(hidesWhatIsTyped(widget(ui.top()->content(), "commonpassw")));

        setText(ui.top()->content(), "commonpassw", Common);
        ui.press(widget(ui.top()->content(), "submit"));
        // Submitting closes the common-password dialog and empties the user name left in the
        // sign-in dialog before the timers run, so the import must have taken the name by then.
        QVERIFY(ui.top()->content() == signIn);
        QCOMPARE(text(signIn->username()), QString());
        QCOMPARE(text(signIn->p()), QString());
        // The import itself runs from a timer; without this the result dialog would not be there
        // yet.
        ui.runTimers();
        // Without a share file the import fails, with the name it took.
        QVERIFY(ui.topIs("Share Failed!"));
    }

    void withoutAnAccountTheSignInDialogsDoNothing() {
        for (const char* button : {"share", "import"}) {
            // A fresh session for each button, because the pass removes the account's file.
            SignedIn ui;
            QVERIFY(ui.showMain());
            ui.press(widget(ui.main, button));
            QObject* signIn = ui.top()->content();
            const QString before = text(widget(signIn, "label"));
            // Removed after the dialog has opened, so it is the sign-in itself that meets the
            // missing account. The label then keeps its first text: the try is reported neither as
            // a failure nor as a success.
            QVERIFY(QFile::remove(QString::fromStdString(FileHandling::HomeDir("Data1.dat"))));
            signInAgain(ui);
            // The button's name is the failure message, which tells the two passes apart.
            QVERIFY2(ui.top()->content() == signIn, button);
            QCOMPARE(text(widget(signIn, "label")), before);
        }
    }

    void theShareRules_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("common");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QStringList>("sharedTitles");
        QTest::addColumn<QStringList>("sharedTo");
        // The line the sentence of a share made is followed by.
        QTest::addColumn<QString>("count");

        const QStringList none;
        const QStringList ann{"Ann"};
        // 6 + 1 + 4 characters, one short of the limit; with Common it pins both sides of the
        // rule.
        const QString eleven = QStringLiteral("eleven char");
        // Twelve spaces are enough, so the length is taken without trimming and what the
        // characters are does not matter.
        const QString spaces = QString(12, QLatin1Char(' '));
        const QString one = QStringLiteral("1 entry shared with 1 recipient");
        const QString threeToOne = QStringLiteral("3 entries shared with 1 recipient");
        QTest::newRow("chosen, 11 characters") << false << "Ann"
                                               << "Bank" << eleven << false << none << none << "";
        QTest::newRow("chosen, 12 characters")
            << false << "Ann"
            << "Bank" << Common << true << QStringList{"Bank"} << ann << one;
        QTest::newRow("chosen, 12 spaces")
            << false << "Ann"
            << "Bank" << spaces << true << QStringList{"Bank"} << ann << one;
        QTest::newRow("chosen, no recipient") << false << ""
                                              << "Bank" << Common << false << none << none << "";
        QTest::newRow("chosen, no title") << false << "Ann"
                                          << "" << Common << false << none << none << "";
        // Titles and recipients are cut at the commas and nothing else is done to them. Mail named
        // twice is shared and counted twice, giving 3 entries, and the second recipient keeps its
        // leading space.
        QTest::newRow("chosen, cut at commas, recipients untrimmed")
            << false << "Ann, Bo"
            << "Mail,Library,Mail" << Common << true << QStringList{"Mail", "Library", "Mail"}
            << QStringList{"Ann", " Bo"} << QStringLiteral("3 entries shared with 2 recipients");
        // The rule asks for an input that is not empty, and "," is not: cutting it gives two empty
        // names, counted as 2 recipients.
        QTest::newRow("chosen, a lone comma for recipients")
            << false << ","
            << "Bank" << Common << true << QStringList{"Bank"} << QStringList{"", ""}
            << QStringLiteral("1 entry shared with 2 recipients");
        QTest::newRow("all, 11 characters") << true << "Ann"
                                            << "" << eleven << false << none << none << "";
        // "Nothing" is no entry's title and would refuse a share of chosen entries. Sharing
        // everything does not look at the titles, so the 3 stored entries go out in the order they
        // were stored.
        QTest::newRow("all, 12 characters ignores the titles")
            << true << "Ann"
            << "Nothing" << Common << true << QStringList{"Bank", "Mail", "Library"} << ann
            << threeToOne;
        QTest::newRow("all, 12 spaces, no titles")
            << true << "Ann"
            << "" << spaces << true << QStringList{"Bank", "Mail", "Library"} << ann << threeToOne;
        QTest::newRow("all, no recipient") << true << ""
                                           << "Bank" << Common << false << none << none << "";
    }

    void theShareRules() {
        QFETCH(bool, all);
        QFETCH(QString, recipients);
        QFETCH(QString, titles);
        QFETCH(QString, common);
        QFETCH(bool, shared);
        QFETCH(QStringList, sharedTitles);
        QFETCH(QStringList, sharedTo);
        QFETCH(QString, count);
        SignedIn ui;
        QVERIFY(ui.showMain());
        // The order stored is the order expected in the file when everything is shared.
        for (const FieldList& entry : {Bank, Mail, Library}) {
            SignedIn::store(entry);
        }
        Choose_Export* chooser = openChooser(ui);
        QVERIFY(chooser != nullptr);
        setText(chooser, "target_username", recipients);
        setText(chooser, "ChosenEntries", titles);
        setText(chooser, "commonpassw", common);

        // Both buttons read the same inputs; which one is pressed decides whether the titles
        // count.
        ui.press(widget(chooser, all ? "export_all" : "export_selected"));
        const char* title = shared ? "Share File Successfully Created!" : "Share Failed!";
        QCOMPARE(describe(ui.top()),
                 QString::fromLatin1(title) +
                     QStringLiteral(" | centre | 400x200 | UI/popup400x200.png | closes outside"));
        QCOMPARE(resultInfo(ui), shared ? (all ? SharedAll : SharedChosen) + "\n" + count
                                        : (all ? RefusedAll : RefusedChosen));
        // The session starts without a share file, so finding one proves that this press wrote it,
        // and a refusal must leave none behind.
        QCOMPARE(QFile::exists(exportPath()), shared);
        if (shared) {
            // Opening the file with the password just typed also proves that it was sealed with
            // that password, the twelve spaces included.
            const Opened opened = openShare(common);
            QCOMPARE(opened.titles, sharedTitles);
            QCOMPARE(opened.recipients, sharedTo);
        }

        // The chooser stays below, as it was, to share again.
        ui.clickOutside();
        QTRY_VERIFY(ui.top() != nullptr && ui.top()->content() == chooser);
        QCOMPARE(text(widget(chooser, "target_username")), recipients);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), titles);
        QCOMPARE(text(widget(chooser, "commonpassw")), common);
    }

    // Sharing takes entries by their exact title: a title no entry has refuses the whole
    // share, named, with the entry differing only in letter case.
    void titlesNoEntryHasAreRefusedAndNothingIsWritten_data() {
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown") << "nosuch"
                                 << "no entry is titled nosuch.";
        QTest::newRow("differs in case") << "bank"
                                         << "no entry is titled bank; did you mean Bank?";
        // The known title, Mail, is not mentioned, yet it is not shared either. The sentences are
        // joined in the order typed, and the first starts in lower case because it follows a
        // colon.
        QTest::newRow("known and unknown")
            << "Mail,bank,nosuch"
            << "no entry is titled bank; did you mean Bank? No entry is titled nosuch.";
        // Two spaces before Library: one belongs to the sentence, the other to the piece left by
        // cutting "Mail, Library" at its comma. The suggestion covers a difference in letter case
        // alone, so none is given here.
        QTest::newRow("untrimmed") << "Mail, Library"
                                   << "no entry is titled  Library.";
    }

    void titlesNoEntryHasAreRefusedAndNothingIsWritten() {
        QFETCH(QString, titles);
        QFETCH(QString, said);
        SignedIn ui;
        QVERIFY(ui.showMain());
        for (const FieldList& entry : {Bank, Mail, Library}) {
            SignedIn::store(entry);
        }
        Choose_Export* chooser = openChooser(ui);
        QVERIFY(chooser != nullptr);
        setText(chooser, "target_username", QStringLiteral("Ann"));
        setText(chooser, "ChosenEntries", titles);
        setText(chooser, "commonpassw", Common);
        ui.press(widget(chooser, "export_selected"));
        QVERIFY(ui.topIs("Share Failed!"));
        const QString info = resultInfo(ui);
        // The space at the end means that more text follows the sentences; it is not compared
        // here.
        QVERIFY2(info.startsWith(
                     "Share File could not be created.\nNo share file was written: " + said + " "),
                 qPrintable(info));
        QVERIFY(!QFile::exists(exportPath()));
        ui.clickOutside();
        QTRY_VERIFY(ui.top() != nullptr && ui.top()->content() == chooser);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), titles);
    }

    void aShareTheEngineRefusesIsReportedAndWritesNothing() {
        for (const bool missingFolder : {false, true}) {
            SignedIn ui;
            QVERIFY(ui.showMain());
            SignedIn::store(Bank);
            Choose_Export* chooser = openChooser(ui);
            QVERIFY(chooser != nullptr);
            // The first pass is refused for the accented letter in the recipient's name. The
            // second uses a plain name, so that the missing folder is its one obstacle.
            setText(chooser, "target_username",
                    missingFolder ? QStringLiteral("Ann") : QStringLiteral("Ren\u00e9e"));
            setText(chooser, "commonpassw", Common);
            if (missingFolder) {
                // Removed after the chooser is open and filled in, so it is the writing that fails
                // and not an earlier step.
                QVERIFY(QDir(exchangePath("/Export")).removeRecursively());
            }
            ui.press(widget(chooser, "export_all"));
            QVERIFY(ui.topIs("Share Failed!"));
            QVERIFY2(resultInfo(ui).startsWith("Share File could not be created.\n"),
                     qPrintable(resultInfo(ui)));
            // The inputs keep the chooser's own rules, so the general list of rules would mislead;
            // the dialog has to give the reason for this refusal.
            QVERIFY(resultInfo(ui) != RefusedAll);
            QVERIFY(!QFile::exists(exportPath()));
        }
    }

    void tickingRowsFillsTheTitlesAndSharesThoseEntries() {
        SignedIn ui;
        Choose_Export* chooser = chooserWith(ui, {Bank, Mail, Library});
        QVERIFY(chooser != nullptr);
        QCOMPARE(tickRows(chooser),
                 (QStringList{"[ ] Bank (otter)", "[ ] Mail (otter@river.example)",
                              "[ ] Library (reader)"}));
        // The input names the ticked rows in the list's order, whatever order they were
        // ticked in.
        pressRow(ui, chooser, 2);
        // Row 2 was ticked first, yet the input reads "Bank,Library", with row 0 first.
        pressRow(ui, chooser, 0);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), QStringLiteral("Bank,Library"));
        pressRow(ui, chooser, 0);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), QStringLiteral("Library"));
        // Typed in the reverse order, which ticks both rows. The next tick writes the whole input
        // anew from the ticked rows, so the typed order is lost and "Bank,Mail,Library" results.
        setText(chooser, "ChosenEntries", QStringLiteral("Library,Bank"));
        pressRow(ui, chooser, 1);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), QStringLiteral("Bank,Mail,Library"));
        pressRow(ui, chooser, 1);
        QCOMPARE(tickRows(chooser),
                 (QStringList{"[x] Bank (otter)", "[ ] Mail (otter@river.example)",
                              "[x] Library (reader)"}));

        QCOMPARE(shareWithAnn(ui, chooser), SharedChosen + "\n2 entries shared with 1 recipient");
        QCOMPARE(openShare(Common).titles, (QStringList{"Bank", "Library"}));
    }

    // Typing names rows exactly: the ticks follow, and the text typed stays as it is.
    void typingTicksTheRowsItNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("two") << "Mail,Library" << QStringList{"Mail", "Library"};
        // The piece " Library", with its space, equals no title, so Mail alone is ticked.
        QTest::newRow("untrimmed") << "Mail, Library" << QStringList{"Mail"};
        QTest::newRow("letter case") << "mail" << QStringList{};
        // A tick is on or off, so naming a title twice ticks its row once, though the text typed
        // still holds both.
        QTest::newRow("twice") << "Mail,Mail" << QStringList{"Mail"};
        QTest::newRow("unknown") << "Bank,nosuch" << QStringList{"Bank"};
        QTest::newRow("emptied") << "" << QStringList{};
    }

    void typingTicksTheRowsItNames() {
        QFETCH(QString, typed);
        QFETCH(QStringList, ticked);
        SignedIn ui;
        Choose_Export* chooser = chooserWith(ui, {Bank, Mail, Library});
        QVERIFY(chooser != nullptr);
        // What was ticked before goes unless the text names it.
        pressRow(ui, chooser, 2);
        // Library has just been ticked, so the input is not empty at this point. That makes the
        // "emptied" row a real change of text, one that has to clear a tick.
        setText(chooser, "ChosenEntries", typed);
        QStringList expected;
        for (const FieldList& entry : {Bank, Mail, Library}) {
            const QString title = QString::fromStdString(entry.at(0));
            expected << QStringLiteral("[%1] %2 (%3)")
                            .arg(ticked.contains(title) ? "x" : " ", title,
                                 QString::fromStdString(entry.at(1)));
        }
        QCOMPARE(tickRows(chooser), expected);
        // The ticks follow the text but must not write back to it, or "Mail, Library" would shrink
        // to "Mail" while the user is still typing.
        QCOMPARE(text(widget(chooser, "ChosenEntries")), typed);
    }

    void theFilterNarrowsTheRowsAndKeepsTheTicks() {
        SignedIn ui;
        Choose_Export* chooser = chooserWith(ui, {Bank, Mail, Library});
        QVERIFY(chooser != nullptr);
        pressRow(ui, chooser, 0);
        // Title or user name, in any letter case.
        setText(chooser, "sharefilter", QStringLiteral("LIB"));
        QCOMPARE(tickRows(chooser), QStringList{"[ ] Library (reader)"});
        // Row 0 is Library now, since the filter hides the others. The input then names Bank as
        // well, so a hidden tick still counts.
        pressRow(ui, chooser, 0);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), QStringLiteral("Bank,Library"));
        // Matches through the user names, as no title holds "otter". Bank comes back with its
        // tick.
        setText(chooser, "sharefilter", QStringLiteral("otter"));
        QCOMPARE(tickRows(chooser),
                 (QStringList{"[x] Bank (otter)", "[ ] Mail (otter@river.example)"}));
        setText(chooser, "sharefilter", QStringLiteral("nothing like it"));
        QCOMPARE(tickRows(chooser), QStringList());
        // Typing ticks rows the filter hides too.
        setText(chooser, "ChosenEntries", QStringLiteral("Mail"));
        // Clearing the filter brings the rows back, with the ticks that the typing left: naming
        // Mail alone took the ticks of Bank and Library away while they were hidden.
        setText(chooser, "sharefilter", QString());
        QCOMPARE(tickRows(chooser),
                 (QStringList{"[ ] Bank (otter)", "[x] Mail (otter@river.example)",
                              "[ ] Library (reader)"}));
    }

    // A title holding a comma cannot be typed among others: the tick list gives it whole.
    void aTitleHoldingACommaIsSharedThroughTheTickList() {
        const FieldList comma{"Smith, Ann", "ann", "hedge", ""};
        // Titled like the first piece of "Smith, Ann" cut at its comma, so the typed text matches
        // one entry and fails on the rest.
        const FieldList smith{"Smith", "smith", "gate", ""};
        SignedIn ui;
        Choose_Export* chooser = chooserWith(ui, {comma, smith});
        QVERIFY(chooser != nullptr);
        pressRow(ui, chooser, 0);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), QStringLiteral("Smith, Ann"));
        QCOMPARE(tickRows(chooser), (QStringList{"[x] Smith, Ann (ann)", "[ ] Smith (smith)"}));
        // The input shows the same text that typing would give, but one entry is shared: the
        // chooser goes by the ticked row and does not cut its title.
        QCOMPARE(shareWithAnn(ui, chooser), SharedChosen + "\n1 entry shared with 1 recipient");
        QCOMPARE(openShare(Common).titles, QStringList{"Smith, Ann"});
        // Without this the file of the first share would still be there and the last check of this
        // test would fail.
        QVERIFY(QFile::remove(exportPath()));

        // The same text typed is cut at its comma, and refused for the piece no entry has.
        ui.clickOutside();
        QTRY_VERIFY(ui.top() != nullptr && ui.top()->content() == chooser);
        // The input already holds this very text from the tick, and setting it again would change
        // nothing. Emptying it first drops the tick, so the text that follows is read as typed.
        setText(chooser, "ChosenEntries", QString());
        setText(chooser, "ChosenEntries", QStringLiteral("Smith, Ann"));
        QCOMPARE(tickRows(chooser), (QStringList{"[ ] Smith, Ann (ann)", "[x] Smith (smith)"}));
        const QString refused = shareWithAnn(ui, chooser);
        // Smith has an entry, so the refusal names just the second piece, " Ann"; its own space
        // makes two after "titled".
        QVERIFY2(refused.contains(QStringLiteral("No share file was written: no entry is titled "
                                                 " Ann.")),
                 qPrintable(refused));
        QVERIFY(!QFile::exists(exportPath()));
    }

    void theTickListIsUsedFromTheKeyboard() {
        SignedIn ui;
        Choose_Export* chooser = chooserWith(ui, {Bank, Mail, Library});
        QVERIFY(chooser != nullptr);
        ui.press(widget(chooser, "ChosenEntries"));
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("sharefilter"));
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("sharelist"));
        // The list starts on its first row, so one step down reaches Mail. Space then ticks the
        // current row, and pressed again it takes the tick away.
        key(ui, Qt::Key_Down);
        key(ui, Qt::Key_Space);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), QStringLiteral("Mail"));
        key(ui, Qt::Key_Space);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), QString());
        // From Mail down to Library, which is ticked, then up two rows to Bank. The input ends as
        // "Bank,Library", in the list's order again.
        key(ui, Qt::Key_Down);
        key(ui, Qt::Key_Space);
        key(ui, Qt::Key_Up);
        key(ui, Qt::Key_Up);
        key(ui, Qt::Key_Space);
        QCOMPARE(text(widget(chooser, "ChosenEntries")), QStringLiteral("Bank,Library"));
        // Tab leaves the list in one step, whatever row is current, since the arrow keys do the
        // moving inside it.
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("commonpassw"));
    }

    void twoVaultsExchangeEntriesThroughAShareFile() {
        QByteArray shareFile;
        {
            // The inner block ends alice's session before heron's begins. The file's bytes are
            // read inside it, while the export folder is still hers, and are all that passes
            // between the two.
            SignedIn alice;
            QVERIFY(alice.showMain());
            for (const FieldList& entry : {Bank, Mail, Library}) {
                SignedIn::store(entry);
            }
            Choose_Export* chooser = openChooser(alice);
            // The importing user is the second name here, so being listed anywhere among the
            // recipients must be enough.
            setText(chooser, "target_username", QStringLiteral("Ann,lake heron"));
            setText(chooser, "ChosenEntries", QStringLiteral("Mail,Library"));
            setText(chooser, "commonpassw", Common);
            alice.press(widget(chooser, "export_selected"));
            QVERIFY(alice.topIs("Share File Successfully Created!"));
            shareFile = fileBytes(exportPath());
        }
        SignedIn heron("lake heron", "still water at dawn");
        QVERIFY(heron.showMain());
        // Same title as one of the shared entries but other details. The import goes by title and
        // must leave this one as it is, neither replaced nor doubled.
        const FieldList ownLibrary{"Library", "heron", "reeds", ""};
        SignedIn::store(ownLibrary);
        receive(shareFile);

        heron.press(widget(heron.main, "import"));
        signInAgain(heron, QStringLiteral("lake heron"), QStringLiteral("still water at dawn"));
        setText(heron.top()->content(), "commonpassw", Common);
        // Taken from the program's own clock, which the timers go by, so the delay measured below
        // does not depend on how fast the test runs.
        const qint64 submitted = heron.root->clock().now();
        heron.click(widget(heron.top()->content(), "submit"));
        // The common-password dialog is gone at once; the sign-in dialog waits on top.
        QVERIFY(heron.topIs("Authentication Prompt"));
        heron.runTimers();
        QVERIFY(heron.topIs("Imported Successfully"));
        const qint64 sinceSubmit = heron.root->clock().now() - submitted;
        // The result must come at least 150 ms after the submit on that clock; the failure message
        // gives the time measured.
        QVERIFY2(sinceSubmit >= 150, qPrintable(QString::number(sinceSubmit)));
        QCOMPARE(describe(heron.top()),
                 QStringLiteral("Imported Successfully | centre | 400x200 | UI/popup400x200.png | "
                                "stays"));
        // The file brings Mail and Library. Mail is new and makes the 1 entry imported; Library is
        // the 1 left out, and is named with the reason.
        QCOMPARE(resultInfo(heron),
                 Imported + "\nImported 1 entry; 1 left out: \"Library\" (a title the vault has "
                            "already).");
        // The imported entry comes after the user's own.
        QCOMPARE(SignedIn::stored(), (std::vector<FieldList>{ownLibrary, Mail}));
        QCOMPARE(heron.root->openDialogs().size(), 2);
    }

    // The common password is read from its input as UTF-8, on the way out and on the way
    // in: the file opens with the key of those bytes, computed outside the program.
    void aCommonPasswordBeyondAsciiIsTakenAsItsUtf8Bytes() {
        const QString common = QString::fromUtf8(testing::NonAsciiCommonPassword);
        QByteArray shareFile;
        {
            SignedIn alice;
            QVERIFY(alice.showMain());
            SignedIn::store(Bank);
            Choose_Export* chooser = openChooser(alice);
            setText(chooser, "target_username", QStringLiteral("lake heron"));
            setText(chooser, "commonpassw", common);
            alice.press(widget(chooser, "export_all"));
            QVERIFY(alice.topIs("Share File Successfully Created!"));
            shareFile = fileBytes(exportPath());
        }
        // Declared outside the macro, which runs the assignment in a scope of its own, so that the
        // text can be parsed afterwards.
        std::string opened;
        // The key here does not come from the typed password through the program's own derivation.
        // A wrong encoding used alike for sharing and importing would still pass the exchange
        // below, but it fails here.
        QVERIFY_THROWS_NO_EXCEPTION(
            opened = UnsealText(testing::nonAsciiCommonKey(), shareFile.toStdString()));
        QCOMPARE(share::ShareText(opened).recipients(), std::vector<std::string>{"lake heron"});

        SignedIn heron("lake heron", "still water at dawn");
        QVERIFY(heron.showMain());
        receive(shareFile);
        heron.press(widget(heron.main, "import"));
        signInAgain(heron, QStringLiteral("lake heron"), QStringLiteral("still water at dawn"));
        setText(heron.top()->content(), "commonpassw", common);
        heron.press(widget(heron.top()->content(), "submit"));
        heron.runTimers();
        // Either outcome passes this line. The next comparison decides, and if the import failed
        // it prints the text that the dialog gave.
        QVERIFY(heron.topIs("Imported Successfully") || heron.topIs("Share Failed!"));
        QCOMPARE(resultInfo(heron), Imported + "\nImported 1 entry.");
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
    }

    void importsThatFailOrAddNothing_data() {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("count");
        const QString me = QString::fromLatin1(SignedInUser);
        // A valid import that adds nothing still counts as a success, with the title it left out
        // named.
        QTest::newRow("every title already here")
            << me << Common << "Bank" << true
            << "Imported no entries; 1 left out: \"Bank\" (a title the vault has already).";
        // The share is made for a title that no entry has, so the file opens and names its
        // recipient but holds no entries; this too is a success.
        QTest::newRow("a share of nothing") << me << Common << "Nothing" << true
                                            << "Imported no entries: the share file holds none.";
        // The file is made out to someone else while the account's own user imports it, so the
        // right common password is not enough.
        QTest::newRow("a user the file does not name")
            << "lake heron" << Common << "Bank" << false << "";
        QTest::newRow("an empty common password") << me << ""
                                                  << "Bank" << false << "";
        QTest::newRow("another common password") << me << "other twelve"
                                                 << "Bank" << false << "";
    }

    void importsThatFailOrAddNothing() {
        QFETCH(QString, recipient);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(bool, imported);
        QFETCH(QString, count);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        // The module shares what matches: a title no entry has makes a share of nothing.
        Password_Read_Write::ShareSelected({recipient.toStdString()}, Common.toStdString(),
                                           {title.toStdString()}, SignedIn::key());
        // QFile::copy refuses to replace an existing file. The session is new, so the import
        // folder holds none, and a false here means that the share was not made.
        QVERIFY(QFile::copy(exportPath(), importPath()));

        importThroughTheDialogs(ui, typed);
        ui.runTimers();
        QVERIFY(ui.topIs(imported ? "Imported Successfully" : "Share Failed!"));
        QCOMPARE(describe(ui.top()).endsWith("| stays"), true);
        QCOMPARE(resultInfo(ui), imported ? Imported + "\n" + count : ImportFailed);
        // Holds for the rows that succeed as well as those that fail: none of them adds, doubles
        // or loses an entry.
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
    }

    void backupThenRestoreBringsBackTheOlderVault() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui.showList();
        ui.press(widget(ui.list, "backup"));
        QCOMPARE(describe(ui.top()),
                 QStringLiteral("Backup Your Data | centre | 400x400 | UI/popup400x400.png | "
                                "closes outside"));
        // Kept because the result dialog covers the backup dialog, which has to be closed through
        // its own button afterwards.
        auto* backup = ui.topContent<Backup>();
        ui.press(widget(backup, "backup"));
        QCOMPARE(describe(ui.top()),
                 QStringLiteral("Backup Created! | centre | 400x200 | UI/popup400x200.png | "
                                "stays"));
        QCOMPARE(resultInfo(ui),
                 QStringLiteral("Backup has been successfully created at "
                                "[color=00abae]Desktop/Tollivar Files/Backup![/color]"));
        ui.press(widget(ui.top()->content(), "close"));
        ui.press(widget(backup, "close"));
        QVERIFY(ui.top() == nullptr);

        // Stored after the backup was made, so the backup lacks it and the restore has to take it
        // away again.
        SignedIn::store(Mail);
        // Entries stored directly do not go through the screen, so the list is asked to load them.
        // It must show both before the restore, or the later check that it still does would mean
        // nothing.
        ui.list->showlist();
        QTRY_COMPARE(rowTexts(ui.list), (QStringList{"Bank", "Mail"}));
        ui.press(widget(ui.list, "backup"));
        restoreConfirmed(ui);
        QCOMPARE(describe(ui.top()),
                 QStringLiteral("Imported Successfully | centre | 400x200 | UI/popup400x200.png | "
                                "stays"));
        QCOMPARE(resultInfo(ui),
                 QStringLiteral("Backup has been successfully imported from "
                                "[color=00abae]Desktop/Tollivar Files/Backup![/color]"));
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
        ui.press(widget(ui.top()->content(), "close"));
        // The list waits for the backup dialog to close, however it closes.
        QCOMPARE(rowTexts(ui.list), (QStringList{"Bank", "Mail"}));
        // Closed by a click outside, where the first visit used the button; closing this way has
        // to refresh the list as well.
        ui.clickOutside();
        QTRY_COMPARE(rowTexts(ui.list), QStringList{"Bank"});
        QVERIFY(ui.top() == nullptr);
    }

    // A restore asks first, as a delete does, saying what it replaces; only its yes restores.
    void theRestoreAsksFirst_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QByteArray>("answer");
        // The start of the sentence that counts what is lost. Its number and its verb change
        // together: "1 entry it holds now is", but "are" for 2 and also for 0.
        QTest::addColumn<QString>("replaced");
        QTest::newRow("two entries, cancelled")
            << 2 << QByteArray("close") << QStringLiteral("The 2 entries it holds now are");
        QTest::newRow("one entry, cancelled")
            << 1 << QByteArray("close") << QStringLiteral("The 1 entry it holds now is");
        // An empty vault is asked about as well, though nothing in it would be lost.
        QTest::newRow("no entries, restored")
            << 0 << QByteArray("yes") << QStringLiteral("The 0 entries it holds now are");
    }
    void theRestoreAsksFirst() {
        QFETCH(int, entries);
        QFETCH(QByteArray, answer);
        QFETCH(QString, replaced);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Library);
        Password_Read_Write::Backup_Data();
        // The backup now holds Library and the vault does not, so a restore that happened and one
        // that did not leave different vaults in every row.
        QVERIFY(ui::signedInVault()->remove(Library));
        const std::vector<FieldList> both{Bank, Mail};
        // Takes the first entries of the pair: none for 0, Bank for 1, Bank and Mail for 2.
        const std::vector<FieldList> now(both.begin(), both.begin() + entries);
        for (const FieldList& entry : now) {
            SignedIn::store(entry);
        }
        ui.showList();
        ui.press(widget(ui.list, "backup"));
        auto* backup = ui.topContent<Backup>();
        ui.press(widget(backup, "import_backup"));
        QCOMPARE(describe(ui.top()),
                 QStringLiteral("Restore Confirmation | left | 400x250 | UI/popup400x250.png | "
                                "stays"));
        const QString question = text(widget(ui.top()->content(), "question"));
        QVERIFY2(question.contains(replaced + " replaced by the backup's"), qPrintable(question));
        QVERIFY2(question.contains("added or changed since the backup was made is lost"),
                 qPrintable(question));
        // Asking must not have changed anything yet.
        QCOMPARE(SignedIn::stored(), now);

        // The answer column holds the object name of the button to press.
        ui.press(widget(ui.top()->content(), answer.constData()));
        if (answer == "yes") {
            QVERIFY(ui.topIs("Imported Successfully"));
            QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Library});
        } else {
            // Cancelling goes back to the same backup dialog, still open, and not to the list.
            QVERIFY(ui.topContent<Backup>() == backup);
            QCOMPARE(SignedIn::stored(), now);
        }
    }

    void signingOutWithTheBackupDialogOpenLeavesNoDialogAndNoList() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui.showList();
        ui.press(widget(ui.list, "backup"));
        ui.main->sign_out();
        // Closing the backup dialog refreshes the list, and here the sign-out is what closes it.
        // Running the timers and then waiting two frames gives late work the chance to bring back
        // a dialog or to fill the list, which must both stay empty.
        ui.runTimers();
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QVERIFY2(ui.top() == nullptr, qPrintable(describe(ui.top())));
        QCOMPARE(ui.list->entries().rowCount(), 0);
    }

    void aFailedBackupOrRestoreSaysSoAndKeepsTheVault() {
        for (const bool restoring : {false, true}) {
            SignedIn ui;
            QVERIFY(ui.showMain());
            SignedIn::store(Bank);
            // Both passes start with a good backup, so the one thing wrong is what is removed
            // below.
            Password_Read_Write::Backup_Data();
            // Makes the vault differ from the backup, so that a restore carried out in spite of
            // the failure would show as a lost Mail.
            SignedIn::store(Mail);
            if (restoring) {
                // One of the backup's files goes and the others stay. The restore must notice
                // before it changes the vault, and the text must name the missing file.
                QVERIFY(QFile::remove(QString::fromStdString(backupPath("Data2_backup.dat"))));
            } else {
                // The whole backup folder goes, so there is nowhere to write.
                QVERIFY(QDir(exchangePath("/Backup")).removeRecursively());
            }
            ui.showList();
            ui.press(widget(ui.list, "backup"));
            if (restoring) {
                restoreConfirmed(ui);
            } else {
                ui.press(widget(ui.topContent<Backup>(), "backup"));
            }
            if (restoring) {
                QCOMPARE(describe(ui.top()),
                         QStringLiteral("Backup Not Restored! | centre | 400x200 | "
                                        "UI/popup400x200.png | stays"));
                QVERIFY2(resultInfo(ui).startsWith(QStringLiteral("Backup was not imported! Check "
                                                                  "[color=c30101]Desktop/Tollivar "
                                                                  "Files/Backup![/color]\n")),
                         qPrintable(resultInfo(ui)));
                QVERIFY2(resultInfo(ui).contains(QStringLiteral("Data2_backup.dat")),
                         qPrintable(resultInfo(ui)));
            } else {
                QVERIFY(ui.topIs("Backup Failed!"));
                QVERIFY2(resultInfo(ui).startsWith("No backup was made.\n"),
                         qPrintable(resultInfo(ui)));
            }
            QCOMPARE(SignedIn::stored(), (std::vector<FieldList>{Bank, Mail}));
        }
    }

    void aBackupOfAnotherAccountIsNotRestored() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        {
            // Another account's backup, made in a home folder of its own.
            QTemporaryDir otherHome;
            // The account and its backup go where the override points, so the session's own
            // account is left alone. It must be set back before the dialogs are used again.
            setHomeFolderOverride(otherHome.path().toStdString());
            QVERIFY(account::signUp("lake heron", "still water at dawn", "still water at dawn"));
            Password_Read_Write::Backup_Data();
            // Worked out while the override is still in force, so it names the other home's
            // folder; the target paths in the loop come after the reset and belong to the session.
            const QString backups = QString::fromStdString(exchangeFolder()) + "/Backup/";
            setHomeFolderOverride(ui.home().toStdString());
            for (const char* file : {"Data1_backup.dat", "Data2_backup.dat", "Data3_backup.dat"}) {
                const QString target = QString::fromStdString(backupPath(file));
                // QFile::copy does not replace a file, so a backup already there goes first. The
                // result is not checked, as there may be none to remove. The copying has to happen
                // inside this block, because the temporary folder is deleted at its end.
                QFile::remove(target);
                QVERIFY(QFile::copy(backups + file, target));
            }
        }
        // Gives the vault something the foreign backup lacks, so that the last check can tell
        // whether it was touched.
        SignedIn::store(Bank);
        ui.showList();
        ui.press(widget(ui.list, "backup"));
        restoreConfirmed(ui);
        // Sealed under another master password: it may be this user's from before a change,
        // so its password is asked for; the other account's own opens it, and is refused.
        QVERIFY(ui.topIs("Backup Password"));
        // This password does open the files, so the refusal that follows comes from whose account
        // they belong to and not from a failure to unseal them.
        ui.type(widget(ui.top()->content(), "p"), QStringLiteral("still water at dawn"));
        ui.press(widget(ui.top()->content(), "restore"));
        QTRY_VERIFY(ui.topIs("Backup Not Restored!"));
        QVERIFY2(resultInfo(ui).contains(QStringLiteral("Data1_backup.dat cannot be used")),
                 qPrintable(resultInfo(ui)));
        // The restore went through the confirmation and the password before it was refused, and
        // the vault must still be as it was.
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
    }
};

// Supplies main with the application object that the dialogs need. The include after it brings in
// the code moc makes for a Q_OBJECT class declared in a .cpp file; without it the test does not
// link.
QTEST_MAIN(ShareBackupTest)
#include "ShareBackupTest.moc"
