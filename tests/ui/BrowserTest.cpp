#include "SignedIn.h"
#include "support/BrowserScenario.h"

#include "entries/Entry.h"
#include "ui/app/BrowserServer.h"
#include "ui/dialogs/BrowserContents.h"
#include "ui/frame/MasterPassword.h"
#include "ui/screens/MainWindow.h"
#include "ui/widgets/Widgets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

using namespace tollivar;
using tollivar::testing::SignedIn;

namespace {

const FieldList GitHub{"GitHub", "octo", "pw-github-1", "URL: http://github.test"};
const FieldList GitHubByTitle{"github.test", "second", "pw-github-2", ""};
const FieldList Bank{"Bank", "alice", "pw-bank-3", "URL: https://bank.test"};
const FieldList Codes{"Codes", "coder", "pw-codes-4",
                      std::string("URL: http://otp.test") + StoredLineBreak +
                          "TOTP: JBSWY3DPEHPK3PXP"};
// What every scenario's vault holds, as their scripts say.
const FieldList TheVault[] = {GitHub, GitHubByTitle, Bank, Codes};

// The association code a question shows, without its space; empty for another question.
QString codeAsked(const QString& question) {
    const qsizetype at = question.indexOf(QStringLiteral("this code: "));
    return at < 0 ? QString() : question.mid(at + 11, 7).remove(QLatin1Char(' '));
}

} // namespace

// The browser extension in a real Chromium against this program, signed in, offscreen: the
// scenarios in tests/browser/*-desktop.mjs drive the browser; this side answers the program's
// questions as they say, and checks the vault.
class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    void theExtensionFillsFromTheVault() {
        if (const QString why = nodeMissing(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        runScenario(QStringLiteral(TOLLIVAR_BROWSER_SCENARIO), 10);
    }

    // Alt+Shift+U pressed on a real keyboard, through the window system (Xvfb, openbox,
    // xdotool): a page's own key events never reach the shortcut.
    void theShortcutFillsTheBestMatch() {
        if (const QString why = nodeMissing(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        for (const char* program : {"Xvfb", "openbox", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is needed to press the shortcut")
                                     .arg(QString::fromLatin1(program))));
            }
        }
        runScenario(QStringLiteral(TOLLIVAR_BROWSER_SHORTCUT_SCENARIO), 4);
    }

private:
    // Why no scenario can run here; empty when they can.
    static QString nodeMissing() {
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() ||
            !QFile::exists(QStringLiteral(TOLLIVAR_BROWSER_NODE_MODULES "/puppeteer-core"))) {
            return QStringLiteral("node and puppeteer-core (npm ci in tests/browser) are needed");
        }
        return {};
    }

    // Signs in to a vault of TheVault's entries and runs the scenario script to its end, doing
    // what its lines ask; fails on any failed check, or fewer than leastChecks.
    void runScenario(const QString& script, int leastChecks) {
        SignedIn ui;
        QVERIFY(ui.showMain());
        for (const FieldList& entry : TheVault) {
            SignedIn::store(entry);
        }

        QProcess scenario;
        tollivar::testing::prepareBrowserScript(scenario);
        scenario.start(QStandardPaths::findExecutable(QStringLiteral("node")), {script});
        QVERIFY(scenario.waitForStarted());

        QMap<QString, QString> answers; // association code: allow or deny
        QStringList failures;
        int checks = 0;
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 120000 &&
               (scenario.state() == QProcess::Running || scenario.canReadLine())) {
            scenario.waitForReadyRead(20);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while (scenario.canReadLine()) {
                const QByteArray line = scenario.readLine();
                qInfo().noquote() << line.trimmed();
                const QJsonObject event = QJsonDocument::fromJson(line).object();
                const QString kind = event.value(QStringLiteral("event")).toString();
                if (kind == QStringLiteral("serve")) {
                    QVERIFY(ui.app().serveBrowsers(
                        event.value(QStringLiteral("socket")).toString().toStdString()));
                } else if (kind == QStringLiteral("code")) {
                    answers[event.value(QStringLiteral("code")).toString()] =
                        event.value(QStringLiteral("answer")).toString();
                } else if (kind == QStringLiteral("saved")) {
                    // Exactly one new entry, titled after the site, with the page's URL: line.
                    QTRY_COMPARE(SignedIn::stored().size(), std::size(TheVault) + 1);
                    const FieldList added = SignedIn::stored().back();
                    QCOMPARE(added.at(0),
                             event.value(QStringLiteral("title")).toString().toStdString());
                    QCOMPARE(added.at(1), std::string("newbie"));
                    QCOMPARE(added.at(2), std::string("pw-newbie-9"));
                    QVERIFY2(notesShown(added.at(3)).find("URL: http://github.test:") == 0,
                             added.at(3).c_str());
                } else if (kind == QStringLiteral("sign-out")) {
                    ui.main->sign_out();
                    QVERIFY(!ui::signedInVault());
                } else if (kind == QStringLiteral("check")) {
                    ++checks;
                    if (!event.value(QStringLiteral("ok")).toBool()) {
                        failures.append(event.value(QStringLiteral("name")).toString() +
                                        QStringLiteral(": ") +
                                        event.value(QStringLiteral("detail")).toString());
                    }
                } else if (kind == QStringLiteral("done")) {
                    done = true;
                }
                if (event.value(QStringLiteral("wait")).toBool()) {
                    scenario.write("ok\n");
                }
            }
            // The program's questions, as the scenario wants them answered; a site's question
            // is always allowed.
            if (ui.top() != nullptr && qobject_cast<Browser_Question*>(ui.top()->content())) {
                auto* question = qobject_cast<Browser_Question*>(ui.top()->content());
                const QString code = codeAsked(ui::textOf(*question->info()));
                if (code.isEmpty() || answers.value(code) == QStringLiteral("allow")) {
                    ui.click(question->yes());
                } else if (answers.value(code) == QStringLiteral("deny")) {
                    ui.click(&question->closeButton());
                }
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY2(done, "the scenario did not finish");
        QVERIFY(scenario.waitForFinished(30000));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(checks >= leastChecks);
        QCOMPARE(scenario.exitCode(), 0);
    }
};

QTEST_MAIN(BrowserTest)
#include "BrowserTest.moc"
