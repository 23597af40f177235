// The master password in the interface: its change from the entry list, the restore of a
// backup made under an earlier one, the strength hints where one is chosen, and Password
// Health's row for a weak one.
#include "SignedIn.h"

#include "entries/Rules.h"
#include "entries/Strength.h"
#include "ui/dialogs/BackupContents.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/dialogs/MasterPasswordContents.h"
#include "ui/dialogs/ResultPop.h"

#include <QPointer>
#include <QQuickItem>

#include <optional>

using namespace tollivar;
using tollivar::testing::focusedName;
using tollivar::testing::key;
using tollivar::testing::resultInfo;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::SignedInPassword;
using tollivar::testing::SignedInUser;
using tollivar::testing::tabTo;
using tollivar::testing::text;
using tollivar::testing::typeHere;
using tollivar::testing::widget;

namespace {

constexpr const char* NewPassword = "slow river under a winter moon";
constexpr const char* StrongPassword = "Xk9#mP2!vQ7@zL4$ river";
const FieldList Bank = {"Bank", "otter", "sunshine", ""};
const FieldList Mail = {"Mail", "otter", "pebble77", "notes"};

// The vault's files and their check file, byte for byte.
QList<QByteArray> vaultBytes() {
    QList<QByteArray> bytes;
    for (const char* name : {"Data1.dat", "Data2.dat", "Data3.dat"}) {
        QFile file(QString::fromStdString(FileHandling::HomeDir(name)));
        bytes << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>"));
    }
    return bytes;
}

bool opensWith(const char* password) {
    return Vault::signIn(SignedInUser, password).vault.has_value();
}

QString wordFor(const QString& password, const QString& userWord = {}) {
    const std::string typed = password.toStdString();
    const std::string word = userWord.toStdString();
    std::vector<std::string_view> words;
    if (!word.empty()) {
        words.push_back(word);
    }
    const std::string_view said = strength::word(strength::estimate(typed, words).score);
    return QString::fromUtf8(said.data(), static_cast<qsizetype>(said.size()));
}

} // namespace

class MasterPasswordTest : public QObject {
    Q_OBJECT

private slots:
    // The whole change with the keyboard alone; the user stays signed in under the new key,
    // and the next sign-in takes the new password only.
    void aChangeWithTheKeyboardThenASignInWithTheNewPassword() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        SignedIn::store(Mail);
        ui.showList();
        QTRY_COMPARE(focusedName(ui), QStringLiteral("searchbar"));
        QVERIFY(tabTo(ui, "changemaster"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Change Master Password"));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("current"));
        typeHere(ui, QString::fromLatin1(SignedInPassword));
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("p1"));
        typeHere(ui, QString::fromLatin1(NewPassword));
        key(ui, Qt::Key_Return);
        QCOMPARE(focusedName(ui), QStringLiteral("p2"));
        typeHere(ui, QString::fromLatin1(NewPassword));
        // Held until the content is deleted: what they show is emptied before that.
        QList<QPointer<QQuickItem>> inputs;
        for (const char* input : {"current", "p1", "p2"}) {
            inputs << widget(ui.top()->content(), input);
        }
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Master Password Changed"));
        QVERIFY2(
            resultInfo(ui).contains(QStringLiteral("stays sealed under the old one: a restore of "
                                                   "it asks for that password")),
            qPrintable(resultInfo(ui)));
        for (const QPointer<QQuickItem>& input : inputs) {
            QVERIFY(!input || text(input) == QString());
        }
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.top() == nullptr);
        QCOMPARE(SignedIn::stored(), (std::vector<FieldList>{Bank, Mail}));

        ui.root->setCurrent(QStringLiteral("Main"));
        QTRY_COMPARE(focusedName(ui), QStringLiteral("description"));
        QVERIFY(tabTo(ui, "signout"));
        key(ui, Qt::Key_Return);
        QTRY_COMPARE(ui.root->current(), QStringLiteral("login"));
        QVERIFY(!ui::signedInVault());
        QVERIFY(!opensWith(SignedInPassword));
        ui.type(widget(ui.login, "username"), QString::fromLatin1(SignedInUser));
        ui.type(widget(ui.login, "p"), QString::fromLatin1(NewPassword));
        ui.click(widget(ui.login, "signin"));
        QTRY_COMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        QCOMPARE(SignedIn::stored(), (std::vector<FieldList>{Bank, Mail}));
    }

    // Each refusal is said in the dialog in the rule's own sentence; the dialog stays open with
    // the inputs at fault emptied, and the vault is as it was.
    void refusalsChangeNothingAndKeepTheDialogOpen_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("again");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("emptied");
        const QString old = QString::fromLatin1(SignedInPassword);
        const QString next = QString::fromLatin1(NewPassword);
        QTest::newRow("wrong current") << "not my password" << next << next
                                       << int(rules::Reason::WrongMasterPassword) << "current";
        QTest::newRow("short") << old << "short"
                               << "short" << int(rules::Reason::MasterPasswordShort) << "p1";
        QTest::newRow("typed differently")
            << old << next << next + "!" << int(rules::Reason::ConfirmationDiffers) << "p1";
        QTest::newRow("the user name")
            << old << QString::fromLatin1(SignedInUser) << QString::fromLatin1(SignedInUser)
            << int(rules::Reason::MasterPasswordIsUserName) << "p1";
        QTest::newRow("unchanged")
            << old << old << old << int(rules::Reason::MasterPasswordUnchanged) << "p1";
    }
    void refusalsChangeNothingAndKeepTheDialogOpen() {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, again);
        QFETCH(int, reason);
        QFETCH(QString, emptied);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        const QList<QByteArray> before = vaultBytes();
        ui.showList();
        ui.press(widget(ui.list, "changemaster"));
        auto* change = ui.topContent<Change_Master_Password>();
        QVERIFY(change != nullptr);
        setText(change, "current", current);
        setText(change, "p1", next);
        setText(change, "p2", again);
        ui.press(widget(change, "change"));

        QVERIFY(ui.topIs("Change Master Password"));
        const QString sentence = QString::fromStdString(
            rules::message(rules::Verdict{static_cast<rules::Reason>(reason), {}, {}}));
        QCOMPARE(text(widget(change, "reason")), sentence);
        QVERIFY(widget(change, "reason")->isVisible());
        if (emptied == "current") {
            QCOMPARE(sentence, QStringLiteral("Wrong credentials were entered."));
            QCOMPARE(text(widget(change, "current")), QString());
            QCOMPARE(text(widget(change, "p1")), next);
        } else {
            QCOMPARE(text(widget(change, "current")), current);
            QCOMPARE(text(widget(change, "p1")), QString());
            QCOMPARE(text(widget(change, "p2")), QString());
        }
        QCOMPARE(focusedName(ui), emptied);
        QCOMPARE(vaultBytes(), before);
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
        QVERIFY(opensWith(SignedInPassword));
        // Cancel, too, changes nothing.
        ui.press(widget(change, "close"));
        QTRY_VERIFY(ui.top() == nullptr);
        QCOMPARE(vaultBytes(), before);
    }

    // A backup made before a change asks for its own master password: a wrong one is said in
    // the prompt, Cancel restores nothing, and the right one brings the vault back as it was,
    // with that password.
    void aRestoreAfterAChangeAsksForTheBackupsPassword() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui::signedInVault()->backup();
        SignedIn::store(Mail);
        QVERIFY(
            ui::signedInVault()->changeMasterPassword(SignedInPassword, NewPassword, NewPassword));
        const QList<QByteArray> changed = vaultBytes();
        ui.showList();
        ui.press(widget(ui.list, "backup"));
        auto restoreConfirmed = [&ui] {
            ui.press(widget(ui.topContent<Backup>(), "import_backup"));
            QVERIFY(ui.topIs("Restore Confirmation"));
            ui.press(widget(ui.top()->content(), "yes"));
            QVERIFY(ui.topIs("Backup Password"));
        };
        restoreConfirmed();
        auto* prompt = ui.topContent<Backup_Password>();
        QTRY_COMPARE(focusedName(ui), QStringLiteral("p"));
        QVERIFY(!widget(prompt, "reason")->isVisible());

        // The current password is not the backup's.
        typeHere(ui, QString::fromLatin1(NewPassword));
        key(ui, Qt::Key_Return);
        QVERIFY(ui.topIs("Backup Password"));
        QCOMPARE(text(widget(prompt, "reason")),
                 QStringLiteral("That is not the master password the backup was made with. "
                                "Nothing was restored."));
        QCOMPARE(text(widget(prompt, "p")), QString());
        QCOMPARE(vaultBytes(), changed);
        key(ui, Qt::Key_Escape);
        QTRY_VERIFY(ui.topIs("Backup Your Data"));
        QCOMPARE(vaultBytes(), changed);
        QCOMPARE(SignedIn::stored(), (std::vector<FieldList>{Bank, Mail}));

        restoreConfirmed();
        QTRY_COMPARE(focusedName(ui), QStringLiteral("p"));
        typeHere(ui, QString::fromLatin1(SignedInPassword));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Imported Successfully"));
        QVERIFY2(
            resultInfo(ui).contains(QStringLiteral("sign in with the master password the backup "
                                                   "was made with")),
            qPrintable(resultInfo(ui)));
        // Signed in still, under the backup's key.
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
        QVERIFY(opensWith(SignedInPassword));
        QVERIFY(!opensWith(NewPassword));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Backup Your Data"));
        ui.clickOutside();
        QTRY_COMPARE(tollivar::testing::rowTexts(ui.list), QStringList{"Bank"});
    }

    // Where a master password is chosen, its strength shows as it is typed, judged with the
    // user name as a word an attacker tries first, beside why it matters; a weak one is not
    // refused.
    void theStrengthHintWhereAMasterPasswordIsChosen_data() {
        QTest::addColumn<bool>("signUp");
        QTest::newRow("sign-up") << true;
        QTest::newRow("change") << false;
    }
    void theStrengthHintWhereAMasterPasswordIsChosen() {
        QFETCH(bool, signUp);
        // Weaker for the user name in it: a hint that left the name out would say more.
        const QString user = QStringLiteral("riverotter");
        const QString weak = QStringLiteral("riverotter1");
        QVERIFY(wordFor(weak, user) != wordFor(weak));

        // No account for the sign-up; one with a strong master password for the change.
        std::optional<tollivar::testing::UiSession> fresh;
        std::optional<SignedIn> signedIn;
        QObject* form = nullptr;
        if (signUp) {
            fresh.emplace();
            QVERIFY(fresh->show());
            fresh->runTimers();
            fresh->login->signup_pop();
            QVERIFY(fresh->topIs("Sign-Up Screen"));
            form = fresh->top()->content();
            setText(form, "user", user);
        } else {
            signedIn.emplace(user.toStdString(), StrongPassword);
            QVERIFY(signedIn->showMain());
            signedIn->showList();
            signedIn->press(widget(signedIn->list, "changemaster"));
            QVERIFY(signedIn->topIs("Change Master Password"));
            form = signedIn->top()->content();
            setText(form, "current", QString::fromLatin1(StrongPassword));
        }
        tollivar::testing::UiSession& ui = signUp ? *fresh : *signedIn;
        QQuickItem* hint = widget(form, "p1strength");
        QQuickItem* word = widget(hint, "strengthword");
        QVERIFY(!word->isVisible());
        // The sign-up says why in its rules, for want of room; the change under the hint.
        QQuickItem* why = signUp ? widget(form, "cred_error") : widget(hint, "strengthwhy");
        QVERIFY(why->isVisible());
        QVERIFY2(text(why).contains("all that stands between the copy and your entries"),
                 qPrintable(text(why)));
        setText(form, "p1", weak);
        QTRY_VERIFY(word->isVisible());
        QCOMPARE(text(word), "Strength: " + wordFor(weak, user));

        setText(form, "p2", weak);
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        ui.click(widget(form, signUp ? "signup" : "change"));
        if (!signUp) {
            QTRY_VERIFY(ui.topIs("Master Password Changed"));
        }
        QVERIFY(Vault::signIn(user.toStdString(), weak.toStdString()).vault);
    }

    // Password Health lists a weak master password before the entries, and choosing it opens
    // the change; a strong one is not listed.
    void healthListsAWeakMasterPasswordFirst_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("listed");
        QTest::newRow("weak") << QString::fromLatin1(SignedInPassword) << true;
        QTest::newRow("strong") << QString::fromLatin1(StrongPassword) << false;
    }
    void healthListsAWeakMasterPasswordFirst() {
        QFETCH(QString, password);
        QFETCH(bool, listed);
        SignedIn ui(SignedInUser, password.toStdString());
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        ui.showList();
        QTRY_COMPARE(focusedName(ui), QStringLiteral("searchbar"));
        QVERIFY(tabTo(ui, "health"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Password Health"));
        QQuickItem* row = widget(ui.top()->content(), "masterrow");
        QCOMPARE(row->isVisible(), listed);
        if (!listed) {
            return;
        }
        const QString verdict = text(widget(row, "healthverdict"));
        QVERIFY2(verdict.contains(QStringLiteral("The master password is ") +
                                  wordFor(password, QString::fromLatin1(SignedInUser))),
                 qPrintable(verdict));
        QVERIFY2(verdict.contains("change it"), qPrintable(verdict));
        // First of the rows: Tab from Close reaches it before the entries.
        QCOMPARE(focusedName(ui), QStringLiteral("close"));
        key(ui, Qt::Key_Tab);
        QCOMPARE(focusedName(ui), QStringLiteral("masterrow"));
        key(ui, Qt::Key_Return);
        QTRY_VERIFY(ui.topIs("Change Master Password"));
        auto* change = ui.topContent<Change_Master_Password>();
        setText(change, "current", password);
        setText(change, "p1", QString::fromLatin1(StrongPassword));
        setText(change, "p2", QString::fromLatin1(StrongPassword));
        ui.press(widget(change, "change"));
        QTRY_VERIFY(ui.topIs("Master Password Changed"));
        // The row goes once the master password is strong.
        ui.press(widget(ui.top()->content(), "close"));
        QTRY_VERIFY(ui.topIs("Password Health"));
        ui.press(widget(ui.top()->content(), "close"));
        QTRY_VERIFY(ui.top() == nullptr);
        ui.list->Password_Health();
        QTRY_VERIFY(ui.topIs("Password Health"));
        QVERIFY(!widget(ui.top()->content(), "masterrow")->isVisible());
    }
};

QTEST_MAIN(MasterPasswordTest)
#include "MasterPasswordTest.moc"
