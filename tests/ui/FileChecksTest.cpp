// A vault file changed outside Tollivar, as the desktop program tells it after the sign-in: a
// dialog names the file, Accept Files takes the files as they are for good, and leaving the
// dialog any other way changes nothing.
#include "SignedIn.h"
#include "support/FileSnapshot.h"

#include "account/Account.h"
#include "platform/FileIO.h"
#include "ui/dialogs/Confirmations.h"
#include "ui/dialogs/FilesChanged.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/MasterPassword.h"
#include "vault/VaultPaths.h"

#include <QFile>

using namespace tollivar;
using tollivar::testing::filesUnder;
using tollivar::testing::focusedName;
using tollivar::testing::key;
using tollivar::testing::setText;
using tollivar::testing::SignedInPassword;
using tollivar::testing::SignedInUser;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

constexpr const char* Changed = "Vault Files Changed";

bool overwrite(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An account with one entry, whose entries file then had one bit of its first record changed
// by hand: it still opens, but is not the file Tollivar wrote. Some changed bits decipher to
// no text at all, so the first bit that still opens is the one kept.
bool changeTheEntriesFile() {
    if (!account::signUp(SignedInUser, SignedInPassword, SignedInPassword).ok()) {
        return false;
    }
    {
        SignInAttempt attempt = Vault::signIn(SignedInUser, SignedInPassword);
        if (!attempt.vault || !attempt.vault->add({"Bank", "otter", "pebble", ""}).added()) {
            return false;
        }
    }
    const std::string entries = VaultPaths::current().entries();
    const QByteArray written = QByteArray::fromStdString(readWholeFile(entries));
    for (int bit = 0; bit < 8; ++bit) {
        QByteArray bytes = written;
        bytes[0] = static_cast<char>(bytes[0] ^ (1 << bit));
        if (!overwrite(entries, bytes)) {
            return false;
        }
        int told = 0;
        SignInAttempt probe =
            Vault::signIn(SignedInUser, SignedInPassword, [&](const std::string&) { ++told; });
        try {
            if (probe.vault->records().size() == 1 && told == 1) {
                return true;
            }
        } catch (const Error&) {
        }
    }
    qWarning("No changed bit of the first byte left the entries file readable.");
    return false;
}

// Signs in on the sign-in screen, which lands on the entry list, which reads the entries file.
void signInAndListEntries(UiSession& ui) {
    setText(ui.login, "username", QString::fromLatin1(SignedInUser));
    setText(ui.login, "p", QString::fromLatin1(SignedInPassword));
    ui.click(widget(ui.login, "signin"));
    QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
    ui.runTimers();
    QTest::qWait(2 * ui::Clock::FrameMilliseconds);
}

void signOut(UiSession& ui) {
    ui.root->setCurrent(QStringLiteral("Main"));
    ui.click(widget(ui.root->get_screen(QStringLiteral("Main")), "signout"));
    ui.runTimers();
    QCOMPARE(ui.root->current(), QStringLiteral("login"));
    QVERIFY(!ui::signedInVault());
}

// A session with the changed vault, on the sign-in screen, switching screens without a fade.
class ChangedVault : public UiSession {
public:
    bool showSignIn() {
        if (!changeTheEntriesFile() || !show()) {
            return false;
        }
        runTimers();
        root->setTransitionDuration(0.0);
        return true;
    }
};

QString infoOf(ui::Dialog* dialog) {
    auto* content = qobject_cast<Files_Changed*>(dialog->content());
    return content != nullptr ? text(content->info()) : QStringLiteral("<not a notice>");
}

// The dialog on top, for a failure to name.
QString shown(const UiSession& ui) {
    if (ui.top() == nullptr) {
        return QStringLiteral("no dialog");
    }
    QString said;
    if (auto* result = ui.topContent<resultpop>()) {
        said = text(result->info());
    } else {
        said = infoOf(ui.top());
    }
    return ui.top()->look().title + QStringLiteral(": ") + said;
}

} // namespace

class FileChecksTest : public QObject {
    Q_OBJECT

private slots:
    // With the keyboard alone: Close has it first, Tab reaches Accept Files and comes back.
    void acceptingTheFilesEndsTheNoticeForGood() {
        ChangedVault ui;
        QVERIFY(ui.showSignIn());
        const std::string check = VaultPaths::current().checkFile();
        const std::string entriesBefore = readWholeFile(VaultPaths::current().entries());
        const std::string checkBefore = readWholeFile(check);
        signInAndListEntries(ui);

        QVERIFY2(ui.topIs(Changed), qPrintable(shown(ui)));
        QCOMPARE(ui.root->openDialogs().size(), 1);
        const QString sentence = infoOf(ui.top());
        QVERIFY2(sentence.contains(QStringLiteral("Data3.dat")) &&
                     sentence.contains(QStringLiteral("accept the files as they are")),
                 qPrintable(sentence));
        auto* notice = ui.topContent<Files_Changed>();
        QCOMPARE(text(&notice->closeButton()), QStringLiteral("Close"));
        QCOMPARE(text(notice->yes()), QStringLiteral("Accept Files"));
        QCOMPARE(focusedName(ui), QStringLiteral("close"));
        for (const char* next : {"yes", "close", "yes"}) {
            key(ui, Qt::Key_Tab);
            QCOMPARE(focusedName(ui), QString::fromLatin1(next));
        }
        key(ui, Qt::Key_Return);

        QTRY_VERIFY(ui.topIs("Files Accepted"));
        QCOMPARE(ui.root->openDialogs().size(), 1);
        QVERIFY2(
            text(ui.topContent<resultpop>()->info()).contains(QStringLiteral("as they are now")),
            qPrintable(text(ui.topContent<resultpop>()->info())));
        QCOMPARE(readWholeFile(VaultPaths::current().entries()), entriesBefore);
        QVERIFY(readWholeFile(check) != checkBefore);
        // Changes go through again.
        QVERIFY(ui::signedInVault()->add({"Mail", "otter", "stones", ""}).added());
        ui.top()->dismiss();

        signOut(ui);
        signInAndListEntries(ui);
        QVERIFY2(ui.top() == nullptr, qPrintable(ui.top() ? infoOf(ui.top()) : QString()));
    }

    // Every way out but Accept Files leaves every file as it was, and the next sign-in tells
    // again.
    void leavingTheNoticeChangesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close") << "Close";
        QTest::newRow("Enter, the default") << "Enter";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("a click outside") << "outside";
    }
    void leavingTheNoticeChangesNothing() {
        QFETCH(QString, how);
        ChangedVault ui;
        QVERIFY(ui.showSignIn());
        const auto before = filesUnder(ui.home().toStdString());
        signInAndListEntries(ui);
        QVERIFY2(ui.topIs(Changed), qPrintable(shown(ui)));

        if (how == QLatin1String("Close")) {
            ui.click(&ui.top()->content()->closeButton());
        } else if (how == QLatin1String("Enter")) {
            key(ui, Qt::Key_Return);
        } else if (how == QLatin1String("Escape")) {
            key(ui, Qt::Key_Escape);
        } else {
            ui.clickOutside();
        }
        ui.runTimers();
        QTRY_VERIFY(ui.top() == nullptr);
        QVERIFY(filesUnder(ui.home().toStdString()) == before);
        QVERIFY_THROWS_EXCEPTION(VaultError,
                                 ui::signedInVault()->add({"Mail", "otter", "stones", ""}));

        signOut(ui);
        signInAndListEntries(ui);
        QVERIFY2(ui.topIs(Changed), qPrintable(shown(ui)));
        QVERIFY(filesUnder(ui.home().toStdString()) == before);
    }

    // Files that no longer open as this account's are not taken: the failure is named, and
    // the check file stays.
    void acceptingFilesThatDoNotOpenSaysSoAndWritesNothing() {
        ChangedVault ui;
        QVERIFY(ui.showSignIn());
        signInAndListEntries(ui);
        QVERIFY2(ui.topIs(Changed), qPrintable(shown(ui)));
        QVERIFY(overwrite(VaultPaths::current().entries(), QByteArray(5000, '\xEE')));
        const auto before = filesUnder(ui.home().toStdString());

        ui.click(ui.topContent<Files_Changed>()->yes());
        ui.runTimers();
        QVERIFY(ui.topIs("Vault Error"));
        QCOMPARE(ui.root->openDialogs().size(), 1);
        const QString said = text(ui.topContent<resultpop>()->info());
        QVERIFY2(said.contains(QStringLiteral("Data3.dat")), qPrintable(said));
        QVERIFY(filesUnder(ui.home().toStdString()) == before);
    }

    // An entry that does not open is named, and the notice repairs instead of accepting: the
    // master password asked for, a wrong one said, and the vault written anew from what reads.
    void anEntryThatDoesNotOpenIsRepaired() {
        UiSession ui;
        QVERIFY(account::signUp(SignedInUser, SignedInPassword, SignedInPassword).ok());
        {
            SignInAttempt attempt = Vault::signIn(SignedInUser, SignedInPassword);
            QVERIFY(attempt.vault->add({"Bank", "otter", "pebble", ""}).added());
            QVERIFY(attempt.vault->add({"Mail", "otter", "stones", ""}).added());
        }
        const std::string entries = VaultPaths::current().entries();
        QByteArray bytes = QByteArray::fromStdString(readWholeFile(entries));
        bytes[3] = static_cast<char>(bytes[3] ^ 0x80); // the first record's, outside ASCII
        QVERIFY(overwrite(entries, bytes));
        QVERIFY(ui.show());
        ui.runTimers();
        ui.root->setTransitionDuration(0.0);
        signInAndListEntries(ui);

        QVERIFY2(ui.topIs(Changed), qPrintable(shown(ui)));
        QCOMPARE(text(ui.topContent<Files_Changed>()->yes()), QStringLiteral("Repair\u2026"));
        ui.click(ui.topContent<Files_Changed>()->yes());
        ui.runTimers();
        QVERIFY2(ui.topIs("Repair Vault"), qPrintable(shown(ui)));
        auto* repair = ui.topContent<Repair_Vault>();
        QVERIFY2(repair->plan().contains(QStringLiteral("entry 1 of Data3.dat; kept: 1 entry")),
                 qPrintable(repair->plan()));
        setText(repair, "p", QStringLiteral("not the master password"));
        ui.click(widget(repair, "repair"));
        QVERIFY(!repair->reason().isEmpty());
        QVERIFY(readWholeFile(entries) == bytes.toStdString());

        setText(repair, "p", QString::fromLatin1(SignedInPassword));
        ui.click(widget(repair, "repair"));
        ui.runTimers();
        QVERIFY2(ui.topIs("Vault Repaired"), qPrintable(shown(ui)));
        QCOMPARE(ui::signedInVault()->titles(), std::vector<std::string>{"Mail"});
        QVERIFY(!ui::signedInVault()->verify().damaged());
    }

    // Each sentence its own dialog, at the next frame and not inside the code that read the
    // vault; none once the user signed out meanwhile.
    void eachNoticeOpensItsOwnDialogAtTheNextFrame() {
        UiSession ui;
        // With an account no welcome opens.
        QVERIFY(account::signUp(SignedInUser, SignedInPassword, SignedInPassword).ok());
        QVERIFY(ui.show());
        ui.runTimers();
        const CheckNotice notice = ui::changedFilesNotice(ui.login);
        notice("The first file changed.");
        notice("The second file changed.");
        QVERIFY(ui.top() == nullptr);
        ui.runTimers();
        const QList<ui::Dialog*> open = ui.root->openDialogs();
        QCOMPARE(open.size(), 2);
        QCOMPARE(infoOf(open.at(0)), QStringLiteral("The first file changed."));
        QCOMPARE(infoOf(open.at(1)), QStringLiteral("The second file changed."));

        notice("A third file changed.");
        ui::forgetSignedIn();
        ui.runTimers();
        QCOMPARE(ui.root->openDialogs().size(), 2);
    }
};

QTEST_MAIN(FileChecksTest)
#include "FileChecksTest.moc"
