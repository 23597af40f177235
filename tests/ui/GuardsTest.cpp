// The guards of the vault as the desktop program shows them: each refusal in its dialog,
// with its sentence, and every file as it was.
#include "SignedIn.h"
#include "support/FileSnapshot.h"

#include "account/Account.h"
#include "ui/dialogs/BackupContents.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/SignInContents.h"
#include "vault/VaultPaths.h"

using namespace tollivar;
using tollivar::testing::filesUnder;
using tollivar::testing::resultInfo;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

// Shows the desktop program a vault with a file missing or spoiled and checks that it refuses with
// a dialog naming the files concerned. The tests share one order: make an account, do the damage,
// take a snapshot with filesUnder, act through the widgets, then compare a second snapshot with
// the first. The snapshot has to follow the damage, or the test's own change would count as a
// difference. signIn only fills the form and clicks; what came of it is for the caller to check.
void signIn(UiSession& ui) {
    setText(ui.login, "username", QString::fromUtf8(tollivar::testing::SignedInUser));
    setText(ui.login, "p", QString::fromUtf8(tollivar::testing::SignedInPassword));
    ui.click(widget(ui.login, "signin"));
}

} // namespace

class GuardsTest : public QObject {
    Q_OBJECT

private slots:
    // Data1.dat deleted by mistake: a sign-up would replace the entries, so none is offered.
    void vaultFilesWithoutAnAccountAreNotOfferedASignUp() {
        UiSession ui;
        QVERIFY(account::signUp(tollivar::testing::SignedInUser,
                                tollivar::testing::SignedInPassword,
                                tollivar::testing::SignedInPassword));
        QVERIFY(QFile::remove(QString::fromStdString(VaultPaths::current().credentials())));
        const auto before = filesUnder(ui.home().toStdString());
        QVERIFY(ui.show());
        ui.runTimers();

        // The first step does nothing itself: the refusal must already be up once the start-up
        // timers have run. Each pass closes its dialog, so the next pass can only succeed if a new
        // one opened.
        for (const char* step : {"at start", "sign-in", "sign-up button"}) {
            if (QByteArray(step) == "sign-in") {
                signIn(ui);
            } else if (QByteArray(step) == "sign-up button") {
                ui.click(widget(ui.login, "signup"));
            }
            QVERIFY2(ui.topIs("Sign-Up Failed"), step);
            auto* refusal = ui.topContent<signup_error>();
            QVERIFY2(refusal->reason().contains(QStringLiteral("Data2.dat, Data3.dat")),
                     qPrintable(refusal->reason()));
            QVERIFY(!refusal->aboutTheRules());
            ui.top()->dismiss();
            QVERIFY(ui.top() == nullptr);
        }
        QVERIFY(filesUnder(ui.home().toStdString()) == before);
    }

    void aMissingKeyListIsNamedAtSignInNotBlamedOnThePassword() {
        UiSession ui;
        QVERIFY(account::signUp(tollivar::testing::SignedInUser,
                                tollivar::testing::SignedInPassword,
                                tollivar::testing::SignedInPassword));
        QVERIFY(QFile::remove(QString::fromStdString(VaultPaths::current().keyList())));
        const auto before = filesUnder(ui.home().toStdString());
        QVERIFY(ui.show());
        ui.runTimers();
        signIn(ui);
        QVERIFY(ui.topIs("Something Went Wrong"));
        QVERIFY2(resultInfo(ui).contains(QStringLiteral("The key list Data2.dat")),
                 qPrintable(resultInfo(ui)));
        // An empty error text together with the unchanged screen shows that the sign-in stopped
        // without calling the password wrong.
        QCOMPARE(text(widget(ui.login, "errortext")), QString());
        QCOMPARE(ui.root->current(), ui.login->name());
        QVERIFY(filesUnder(ui.home().toStdString()) == before);
    }

    void aVaultThatDoesNotOpenIsNotBackedUp() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store({"Bank", "", "pw", ""});
        // A backup made while the entries still open gives the later attempt files it could
        // overwrite, which the last comparison would reveal.
        ui::signedInVault()->backup();
        QFile entries(QString::fromStdString(SignedIn::entriesFile()));
        QVERIFY(entries.open(QIODevice::WriteOnly));
        // WriteOnly truncates, so these 5000 equal bytes replace the whole entries file; closing
        // it gets them to disk before the snapshot.
        entries.write(QByteArray(5000, '\xEE'));
        entries.close();
        const auto before = filesUnder(ui.home().toStdString());

        ui.main->refresh();
        ui.top()->dismiss(); // the list could not be read either
        ui.root->setCurrent(QStringLiteral("PassDisp"));
        // Two widgets go by this name: the one on the list opens the dialog, the one inside the
        // dialog starts the backup.
        ui.press(widget(ui.list, "backup"));
        ui.press(widget(ui.topContent<Backup>(), "backup"));
        QVERIFY(ui.topIs("Backup Failed!"));
        QVERIFY2(resultInfo(ui).contains(QStringLiteral("The entries file Data3.dat in")),
                 qPrintable(resultInfo(ui)));
        QVERIFY(filesUnder(ui.home().toStdString()) == before);
    }
};

QTEST_MAIN(GuardsTest)
#include "GuardsTest.moc"
