// The desktop program and the command line on one vault at once: the interface's own
// classes and tollivar-cli commands racing, and the same sentence from both for a refused
// rule.
#include "CliBeside.h"
#include "SignedIn.h"
#include "support/CurrentVaultRecords.h"

#include "entries/Rules.h"
#include "ui/dialogs/MainContents.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/SignInContents.h"
#include "ui/dialogs/SignUp_Pop.h"

#include <QTemporaryDir>

#include <memory>
#include <set>

using namespace tollivar;
using tollivar::testing::CliResult;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::testing::widget;

namespace {

// Builds the standard input of a command that signs in first: user name, password, then the
// command's own lines. The caller ends `more` with its own newline; "pw\n" makes a third line
// holding pw.
QString signedInInput(const QString& more = QString()) {
    return QStringLiteral("%1\n%2\n%3")
        .arg(QString::fromUtf8(tollivar::testing::SignedInUser),
             QString::fromUtf8(tollivar::testing::SignedInPassword), more);
}

// The reason the top dialog gives for a refusal.
QString reasonShown(UiSession& ui) {
    if (auto* entry = ui.topContent<Password_Size_Popup>()) {
        return entry->reason();
    }
    if (auto* signUp = ui.topContent<signup_error>()) {
        return signUp->reason();
    }
    if (auto* result = ui.topContent<resultpop>()) {
        return text(result->info());
    }
    // Returned instead of an empty text, so that a failed check prints something readable when the
    // top dialog is missing or of another kind.
    return QStringLiteral("<no dialog with a reason>");
}

} // namespace

class SharedVaultTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowAndCommandsAddingAtOnceLoseNothing() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        std::vector<std::string> filler;
        // The filler is written before any command starts, so it takes no part in the race. Its
        // titles are all different, which the count at the end relies on.
        for (int i = 0; i < 3000; ++i) {
            filler.push_back(joinFields({"filler " + std::to_string(i), "u", "p", "n"}));
        }
        appendRecords(SignedIn::entriesFile(), filler, SignedIn::key());

        // A QProcess can be neither copied nor moved, so the growing vector holds pointers to
        // them.
        std::vector<std::unique_ptr<QProcess>> commands;
        // All ten commands are started before the window's first add and collected only after its
        // last one. Waiting for each command inside this loop would put the adds in sequence and
        // leave nothing to race.
        for (int i = 0; i < 10; ++i) {
            commands.push_back(std::make_unique<QProcess>());
            tollivar::testing::startCli(
                *commands.back(), ui.home(),
                {QStringLiteral("add"), QStringLiteral("command %1").arg(i)},
                signedInInput(QStringLiteral("pw\n")));
        }
        for (int i = 0; i < 3; ++i) {
            setText(ui.main, "description", QStringLiteral("window %1").arg(i));
            setText(ui.main, "passw", QStringLiteral("pw"));
            ui.click(widget(ui.main, "add"));
            // An accepted add leaves no dialog open. After a refusal, the reason from that dialog
            // becomes the failure message.
            QVERIFY2(ui.top() == nullptr, qPrintable(reasonShown(ui)));
        }
        for (auto& command : commands) {
            const CliResult result = tollivar::testing::finishCli(*command);
            QVERIFY2(result.status == 0, qPrintable(result.err));
        }

        // A set counts different titles, so a record written twice cannot make up for one that was
        // lost. The expected size is 3000 + 10 + 3 = 3013.
        std::set<std::string> titles;
        for (const FieldList& entry : SignedIn::stored()) {
            titles.insert(entry.at(0));
        }
        QCOMPARE(titles.size(), std::size_t{3000 + 10 + 3});
        for (int i = 0; i < 10; ++i) {
            QVERIFY(titles.contains("command " + std::to_string(i)));
        }
        for (int i = 0; i < 3; ++i) {
            QVERIFY(titles.contains("window " + std::to_string(i)));
        }
    }

    // `where` picks the screen, `typed` holds the texts for its inputs in order, and `cliArgs`
    // with `cliInput` give a command the same values. The expected sentence comes from the rules
    // themselves, so rewording a rule needs no change here.
    void aRefusedRuleReadsTheSameInBoth_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("cliArgs");
        QTest::addColumn<QString>("cliInput");
        QTest::addColumn<QString>("sentence");
        // One set of three texts feeds the form, the command's input lines and signUpRule, so the
        // two sides cannot drift apart within a row.
        const auto signUp = [](const char* row, QString user, QString p1, QString p2) {
            QTest::newRow(row) << "sign-up" << QStringList{user, p1, p2}
                               << QStringList{QStringLiteral("signup")}
                               << user + '\n' + p1 + '\n' + p2 + '\n'
                               << QString::fromStdString(rules::message(rules::signUpRule(
                                      user.toStdString(), p1.toStdString(), p2.toStdString())));
        };
        signUp("user name too short", "otter", "master password", "master password");
        signUp("comma in the user name", "river,otter", "master password", "master password");
        signUp("master password too short", "river otter", "short", "short");
        signUp("master password is the user name", "river otter", "river otter", "river otter");
        signUp("confirmation differs", "river otter", "master password", "master passworD");
        // Written out because the expected verdict comes from storableRule and not from
        // signUpRule. The letter U+00F6 is the two bytes C3 B6 in UTF-8, the form in which the
        // rule gets the name.
        QTest::newRow("user name the cipher cannot store")
            << "sign-up"
            << QStringList{QStringLiteral("river \u00f6tter"), "master password", "master password"}
            << QStringList{QStringLiteral("signup")}
            << QStringLiteral("river \u00f6tter\nmaster password\nmaster password\n")
            << QString::fromStdString(
                   rules::message(rules::storableRule("user name", "river \xC3\xB6tter", false)));

        // `fields` follows the window's inputs: description, username, passw, notes. The command
        // gets the title and any notes as arguments, but the password, fields[2], as the input
        // line after the sign-in lines.
        const auto add = [](const char* row, QStringList fields, QStringList args,
                            rules::Verdict verdict) {
            QTest::newRow(row) << "add" << fields << (QStringList{"add"} + args)
                               << signedInInput(fields[2] + '\n')
                               << QString::fromStdString(rules::message(verdict));
        };
        add("title too short", {"ab", "", "pw", ""}, {"ab"}, rules::titleLengthRule("ab"));
        // This verdict is built by hand, since it depends on what is stored: the test body stores
        // "Bank" before "BANK" is tried.
        add("title taken whatever the case", {"BANK", "", "pw", ""}, {"BANK"},
            {rules::Reason::TitleTaken, "BANK", {}});
        add("empty password", {"Mail", "", "", ""}, {"Mail"}, rules::passwordPresentRule(""));
        add("notes the cipher cannot store", {"Mail", "", "pw", QStringLiteral("caf\u00e9")},
            {"Mail", "-n", QStringLiteral("caf\u00e9")},
            rules::storableRule("notes", "caf\xC3\xA9", false));
        QTest::newRow("generator size")
            << "size" << QStringList{"7"} << QStringList{"generate", "7"} << QString()
            << QString::fromStdString(rules::message(rules::sizeRule("7")));
    }

    void aRefusedRuleReadsTheSameInBoth() {
        QFETCH(QString, where);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, cliArgs);
        QFETCH(QString, cliInput);
        QFETCH(QString, sentence);
        // Every text contains the empty text, so without this check the comparison with the dialog
        // at the end could pass on nothing.
        QVERIFY(!sentence.isEmpty());

        QString shown;
        // For sign-up the command runs in a fresh folder of its own, apart from the window's. The
        // other rows replace `home` with the session's folder, so that both sides meet the same
        // stored "Bank" entry.
        QTemporaryDir cliHome;
        QString home = cliHome.path();
        std::unique_ptr<UiSession> ui;
        if (where == QStringLiteral("sign-up")) {
            ui = std::make_unique<UiSession>();
            QVERIFY(ui->show());
            ui->runTimers();
            // Dismissing one dialog can open the next, so this goes on until none is left. The
            // click on the login screen below needs the screen free of dialogs.
            while (ui->top() != nullptr) {
                ui->top()->dismiss();
            }
            ui->click(widget(ui->login, "signup"));
            auto* form = ui->topContent<SignUp_Pop>();
            QVERIFY(form != nullptr);
            setText(form, "user", typed[0]);
            setText(form, "p1", typed[1]);
            setText(form, "p2", typed[2]);
            ui->click(widget(form, "signup"));
        } else {
            // The plain pointer gives access to what only SignedIn has, such as its main screen;
            // `ui` owns the object and deletes it.
            auto* signedIn = new SignedIn;
            ui.reset(signedIn);
            QVERIFY(signedIn->showMain());
            SignedIn::store({"Bank", "", "pw", ""});
            home = ui->home();
            if (where == QStringLiteral("add")) {
                for (const auto& [input, value] :
                     {std::pair{"description", typed[0]}, std::pair{"username", typed[1]},
                      std::pair{"passw", typed[2]}, std::pair{"notes", typed[3]}}) {
                    setText(signedIn->main, input, value);
                }
                ui->click(widget(signedIn->main, "add"));
            } else {
                setText(signedIn->main, "n", typed[0]);
                ui->click(widget(signedIn->main, "generate"));
            }
        }
        shown = reasonShown(*ui);
        const CliResult cli = tollivar::testing::runCli(home, cliArgs, cliInput);

        // The command has to print the sentence alone with a newline, and exit with 1. The dialog
        // may put other words around it, so there the sentence only has to be contained.
        QCOMPARE(cli.status, 1);
        QCOMPARE(cli.err, sentence + '\n');
        QVERIFY2(shown.contains(sentence), qPrintable(shown));
    }
};

// The test class is declared in a source file, so the code that moc generates for it has to be
// included here, after the class.
QTEST_MAIN(SharedVaultTest)
#include "SharedVaultTest.moc"
