/*
 * Drives the two ways entries are merged into a signed-in vault, from its backup and from conflict
 * copies of its entries file, and checks that an open entry list follows changes made to that
 * file. The tests share one pattern: store entries, take a backup or leave a copy, change the
 * vault so that the two differ, then act through the interface and compare the dialog's text, the
 * rows and the stored entries. The copy has to be taken before the change, or there would be
 * nothing to bring back. Sign-in and dialogs finish over later frames, so results are polled, and
 * a dialog's absence is checked after a short wait.
 */
#include "SignedIn.h"
#include "support/ConflictCopies.h"

#include "ui/dialogs/ConflictContents.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/frame/Clock.h"
#include "ui/frame/Dialog.h"
#include "vault/Vault.h"

#include <filesystem>

using namespace tollivar;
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

const FieldList Bank{"Bank", "otter", "fish123", "river"};
const FieldList Mail{"Mail", "otter@river.example", "pebble", ""};
// Same description as Bank but another password, so a merge has to treat the two as different
// entries and keep both.
const FieldList BankChanged{"Bank", "otter", "salmon456", "river"};

const char* SyncthingCopy = "Data3.sync-conflict-20261214-101010-ABCDEFG.dat";
const char* CredentialsCopy = "Data2.sync-conflict-20261214-101010-ABCDEFG.dat";

// Reads the folder from the signed-in vault, so it may be called only while somebody is signed in.
std::string inDataFolder(const char* name) {
    return (std::filesystem::path(ui::signedInVault()->paths().dataFolder()) / name).string();
}

// Signs in again through the login form. The present vault is dropped first, so a reference into
// it must not be used afterwards; callers keep copies of the paths. The two frames at the end give
// a dialog that follows sign-in time to open, which the check that none did depends on.
void signInOnTheScreen(SignedIn& ui) {
    ui::signedInVault().reset();
    ui.root->setCurrent(QStringLiteral("login"));
    setText(ui.login, "username", QString::fromLatin1(SignedInUser));
    setText(ui.login, "p", QString::fromLatin1(SignedInPassword));
    ui.click(widget(ui.login, "signin"));
    ui.runTimers();
    QTest::qWait(2 * ui::Clock::FrameMilliseconds);
}

} // namespace

class MergeTest : public QObject {
    Q_OBJECT
private slots:
    // The backup holds Bank and Mail; since it, the vault lost one of them, or Bank changed.
    void mergeFromBackup_data() {
        // An empty list in either of the first two columns means that change is not made.
        QTest::addColumn<FieldList>("deleted");
        QTest::addColumn<FieldList>("changedTo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a deleted entry comes back")
            << Mail << FieldList{} << QStringLiteral("Merged From Backup")
            << QStringLiteral("From the backup:\nAdded 1 entry; 1 entry here already.\n"
                              "\u2022 \u201cMail\u201d")
            << QStringList{"Bank", "Mail"};
        // The vault holds the changed Bank and Mail, the backup the first Bank and Mail. Mail
        // matches, hence 1 here already; Bank differs in its password, hence 1 added, under a free
        // name because "Bank" is taken.
        QTest::newRow("an entry changed since comes back beside it")
            << FieldList{} << BankChanged << QStringLiteral("Merged From Backup")
            << QStringLiteral("From the backup:\nAdded 1 entry; 1 entry here already.\n"
                              "\u2022 \u201cBank\u201d \u2192 \u201cBank (2)\u201d")
            << QStringList{"Bank", "Mail", "Bank (2)"};
        QTest::newRow("nothing to merge")
            << FieldList{} << FieldList{} << QStringLiteral("Nothing Merged")
            << QStringLiteral("Nothing came back: every entry of the backup is here already.")
            << QStringList{"Bank", "Mail"};
    }
    void mergeFromBackup() {
        QFETCH(FieldList, deleted);
        QFETCH(FieldList, changedTo);
        QFETCH(QString, title);
        QFETCH(QString, said);
        QFETCH(QStringList, rows);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        SignedIn::store(Mail);
        Vault& vault = *ui::signedInVault();
        // The backup must come before the removal or the edit: made after them it would equal the
        // vault, and each row would end as "Nothing Merged".
        vault.backup();
        if (!deleted.empty()) {
            QVERIFY(vault.remove(deleted));
        }
        if (!changedTo.empty()) {
            QCOMPARE(vault.edit(Bank, changedTo), EditOutcome::Edited);
        }
        ui.showList();
        ui.press(widget(ui.list, "mergebackup"));
        QTRY_VERIFY(ui.topIs(title.toUtf8().constData()));
        QCOMPARE(resultInfo(ui), said);
        QTRY_COMPARE(rowTexts(ui.list), rows);
        ui.press(widget(ui.top()->content(), "close"));
        QTRY_VERIFY(ui.top() == nullptr);
        // A second merge of the same backup adds nothing.
        ui.press(widget(ui.list, "mergebackup"));
        // In the row with the changed entry, the backup's Bank is now stored as "Bank (2)". It
        // must still be recognised under that name, or this merge would add a third one.
        QTRY_VERIFY(ui.topIs("Nothing Merged"));
        QCOMPARE(rowTexts(ui.list), rows);
    }

    // No backup made yet: the engine's sentence, and the vault as it was.
    void noBackupIsRefused() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui.showList();
        ui.press(widget(ui.list, "mergebackup"));
        QTRY_VERIFY(ui.topIs("Nothing Merged"));
        QVERIFY(!resultInfo(ui).isEmpty());
        // A merge that finds every entry present has the same title, so only the text tells the
        // two cases apart.
        QVERIFY(!resultInfo(ui).startsWith(QStringLiteral("Nothing came back")));
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
    }

    // The other device's copy holds Mail, deleted here since. A copy of the key list beside
    // it is named and never merged.
    void conflictCopiesAtSignIn_data() {
        QTest::addColumn<bool>("keyListCopy");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<QString>("said");
        QTest::newRow("merged") << false << true << false
                                << QStringLiteral("\u201c%1\u201d: Added 1 entry; 1 entry here "
                                                  "already.\n\u2022 \u201cMail\u201d")
                                       .arg(QLatin1String(SyncthingCopy));
        QTest::newRow("merged, a key list's copy kept")
            << true << true << false
            << QStringLiteral("\u201c%1\u201d: Added 1 entry; 1 entry here already.\n\u2022 "
                              "\u201cMail\u201d\nKept:\n\u2022 \u201c%2\u201d: a copy of "
                              "Data2.dat. The two devices signed up, restored a backup or changed "
                              "the master password apart, so nothing was merged from it.")
                   .arg(QLatin1String(SyncthingCopy), QLatin1String(CredentialsCopy));
        // The text is empty because Later shows no result dialog to compare it with.
        QTest::newRow("later") << false << false << false << QString();
        // Merge is the default button; Escape is Later.
        QTest::newRow("merged by Enter") << false << true << true
                                         << QStringLiteral("\u201c%1\u201d: Added 1 entry; 1 entry "
                                                           "here already.\n\u2022 \u201cMail\u201d")
                                                .arg(QLatin1String(SyncthingCopy));
        QTest::newRow("later by Escape") << false << false << true << QString();
    }
    void conflictCopiesAtSignIn() {
        QFETCH(bool, keyListCopy);
        QFETCH(bool, merge);
        QFETCH(bool, byKeyboard);
        QFETCH(QString, said);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        SignedIn::store(Mail);
        const std::string folder = ui::signedInVault()->paths().dataFolder();
        // Taken while both entries are stored, so that removing Mail below leaves exactly one
        // entry to add and one that is here already.
        const std::string copy =
            tollivar::testing::leaveConflictCopies(folder, folder, SyncthingCopy);
        const std::string keyList = inDataFolder(CredentialsCopy);
        if (keyListCopy) {
            // An exact copy of the vault's own key list: even with nothing different in it, it has
            // to be reported and left in place.
            std::filesystem::copy_file(inDataFolder("Data2.dat"), keyList);
        }
        QVERIFY(ui::signedInVault()->remove(Mail));

        signInOnTheScreen(ui);
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QTRY_VERIFY(ui.topIs("Conflict Copies Found"));
        auto* question = ui.topContent<Conflict_Copies>();
        QVERIFY(text(question->info()).contains(QLatin1String(SyncthingCopy)));
        QCOMPARE(text(question->info()).contains(QLatin1String(CredentialsCopy)), keyListCopy);
        if (byKeyboard) {
            // A key goes to whatever has the focus, so the dialog gets two frames to settle before
            // it is sent.
            QTest::qWait(2 * ui::Clock::FrameMilliseconds);
            tollivar::testing::key(ui, merge ? Qt::Key_Return : Qt::Key_Escape);
        } else {
            ui.press(merge ? question->yes() : &question->closeButton());
        }
        if (merge) {
            QTRY_VERIFY(ui.topIs("Conflict Copies Merged"));
            QCOMPARE(resultInfo(ui), said);
            QCOMPARE(SignedIn::stored(), (std::vector<FieldList>{Bank, Mail}));
        } else {
            QTRY_VERIFY(ui.top() == nullptr);
            QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
        }
        // A merged copy is gone from the folder, while Later leaves it there. The key list's copy
        // outlasts both answers, so it exists exactly when the test made it.
        QCOMPARE(std::filesystem::exists(copy), !merge);
        QCOMPARE(std::filesystem::exists(keyList), keyListCopy);
    }

    // Another program changes the entries file while the list is open: appended to (as the
    // command line's add does) or replaced (an edit); the list follows, its current row kept.
    void theListFollowsChangesMadeElsewhere() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        SignedIn::store(Mail);
        ui.showList();
        QTRY_COMPARE(rowTexts(ui.list), (QStringList{"Bank", "Mail"}));
        QQuickItem* view = widget(ui.list->listPanel(), "entrylist");
        // Makes Mail the current row. It stays at index 1 through the changes below, as they
        // append after it or replace the row before it.
        view->setProperty("currentIndex", 1);
        // Stored directly, a second "Bank" keeps its description; the numbering seen after a merge
        // does not apply here.
        SignedIn::store(BankChanged);
        QTRY_COMPARE(rowTexts(ui.list), (QStringList{"Bank", "Mail", "Bank"}));
        QCOMPARE(ui.list->currentStoredRow(), 1);
        // The vault's edit replaces the file, which a watch on it would lose.
        QCOMPARE(ui::signedInVault()->edit(Bank, FieldList{"Library", "reader", "quiet", ""}),
                 EditOutcome::Edited);
        QTRY_COMPARE(rowTexts(ui.list), (QStringList{"Library", "Mail", "Bank"}));
        QCOMPARE(ui.list->currentStoredRow(), 1);
        // One more append after the file was replaced shows that the list is still following the
        // new file.
        SignedIn::store(FieldList{"Work", "otter.works", "stone", ""});
        QTRY_COMPARE(rowTexts(ui.list), (QStringList{"Library", "Mail", "Bank", "Work"}));
    }

    // No copy: the sign-in opens nothing over the entry list. One that a sync tool leaves
    // later is offered after the next change; after Later, changes go on without asking again.
    void aConflictCopyThatComesLaterIsOfferedAtTheNextChange() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        signInOnTheScreen(ui);
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        // Polling for no dialog would succeed at once, before one had the chance to open, so the
        // test waits first and checks once.
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QVERIFY(ui.top() == nullptr);

        tollivar::testing::leaveConflictCopies(ui::signedInVault()->paths().dataFolder(),
                                               ui::signedInVault()->paths().dataFolder(),
                                               SyncthingCopy);
        QVERIFY(ui::signedInVault()->add(Mail).verdict.ok());
        QTRY_VERIFY(ui.topIs("Conflict Copies Found"));
        ui.press(&ui.topContent<Conflict_Copies>()->closeButton());
        QTRY_VERIFY(ui.top() == nullptr);
        // The copy is still in the folder after Later, so this second change would bring the
        // question up again if the answer were not remembered.
        QVERIFY(ui::signedInVault()->remove(Mail));
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QVERIFY(ui.top() == nullptr);
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, after the declaration, for the test to link.
QTEST_MAIN(MergeTest)
#include "MergeTest.moc"
