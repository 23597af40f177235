#include "SignedIn.h"

#include "ui/dialogs/ResultPop.h"
#include "ui/frame/Dialog.h"
#include "vault/Vault.h"

using namespace tollivar;
using tollivar::testing::rowTexts;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

const FieldList Bank{"Bank", "otter", "fish123", "river"};
const FieldList Mail{"Mail", "otter@river.example", "pebble", ""};
const FieldList BankChanged{"Bank", "otter", "salmon456", "river"};

QString info(const UiSession& ui) {
    auto* result = ui.topContent<resultpop>();
    return result != nullptr ? text(result->info()) : QStringLiteral("<no result dialog>");
}

void showList(SignedIn& ui) {
    ui.main->refresh();
    ui.root->setCurrent(QStringLiteral("PassDisp"));
}

} // namespace

class MergeTest : public QObject {
    Q_OBJECT
private slots:
    // The backup holds Bank and Mail; since it, the vault lost one of them, or Bank changed.
    void mergeFromBackup_data() {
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
        vault.backup();
        if (!deleted.empty()) {
            QVERIFY(vault.remove(deleted));
        }
        if (!changedTo.empty()) {
            QCOMPARE(vault.edit(Bank, changedTo), EditOutcome::Edited);
        }
        showList(ui);
        ui.press(widget(ui.list, "mergebackup"));
        QTRY_VERIFY(ui.topIs(title.toUtf8().constData()));
        QCOMPARE(info(ui), said);
        QTRY_COMPARE(rowTexts(ui.list), rows);
        ui.press(widget(ui.top()->content(), "close"));
        QTRY_VERIFY(ui.top() == nullptr);
        // A second merge of the same backup adds nothing.
        ui.press(widget(ui.list, "mergebackup"));
        QTRY_VERIFY(ui.topIs("Nothing Merged"));
        QCOMPARE(rowTexts(ui.list), rows);
    }

    // No backup made yet: the engine's sentence, and the vault as it was.
    void noBackupIsRefused() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store(Bank);
        showList(ui);
        ui.press(widget(ui.list, "mergebackup"));
        QTRY_VERIFY(ui.topIs("Nothing Merged"));
        QVERIFY(!info(ui).isEmpty());
        QVERIFY(!info(ui).startsWith(QStringLiteral("Nothing came back")));
        QCOMPARE(SignedIn::stored(), std::vector<FieldList>{Bank});
    }
};

QTEST_MAIN(MergeTest)
#include "MergeTest.moc"
