// The browser extension against this program signed in to a large vault, offscreen: the
// script bench/browser_fill.mjs drives a headful Chromium under Xvfb and measures; this side
// serves the socket it names, allows every question the program asks, and prints what the
// script says. Run by bench/browser_fill.sh.
#include "VaultFixture.h"
#include "support/BrowserScenario.h"

#include "ui/app/TollivarApp.h"
#include "ui/dialogs/BrowserContents.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <iostream>

namespace {

using namespace tollivar;

// The test site's github.test among the vault maker's entries; the first is its best match.
const FieldList GitHubEntries[] = {
    {"GitHub", "octo", "bench-github-1", "URL: http://github.test"},
    {"GitHub work", "octo-work", "bench-github-2", "URL: http://github.test"},
    {"GitHub bot", "octobot", "bench-github-3", "URL: http://github.test"},
};

// Runs the script to its end, answering it on the program's event loop (never blocking it,
// which would delay the program's replies); its exit code.
int runScript(QGuiApplication& application, TollivarApp& app, Screen_Manager& root) {
    QProcess script;
    tollivar::testing::prepareBrowserScript(script);

    QObject::connect(&script, &QProcess::readyReadStandardOutput, [&] {
        while (script.canReadLine()) {
            const QJsonObject event = QJsonDocument::fromJson(script.readLine()).object();
            const QString kind = event.value(QStringLiteral("event")).toString();
            if (kind == QStringLiteral("serve")) {
                const QString socket = event.value(QStringLiteral("socket")).toString();
                if (!app.serveBrowsers(socket.toStdString())) {
                    std::cerr << "Cannot serve the browser socket " << socket.toStdString()
                              << ": another program listens there.\n";
                    script.kill();
                    return;
                }
                script.write("ok\n");
            } else if (kind == QStringLiteral("say")) {
                std::cout << event.value(QStringLiteral("text")).toString().toStdString() << '\n'
                          << std::flush;
            }
        }
    });
    int status = 1;
    QObject::connect(&script, &QProcess::finished, [&](int code, QProcess::ExitStatus how) {
        status = how == QProcess::NormalExit ? code : 1;
        application.quit();
    });

    // The association and the first fill ask; each question is allowed once.
    QPointer<Browser_Question> answered;
    QTimer answering;
    answering.setInterval(5);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* question = root.topDialog() != nullptr
                             ? qobject_cast<Browser_Question*>(root.topDialog()->content())
                             : nullptr;
        if (question != nullptr && question != answered) {
            answered = question;
            QMetaObject::invokeMethod(question->yes(), "clicked");
        }
    });
    answering.start();

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        std::cerr << "node is not installed (Debian's nodejs).\n";
        return 1;
    }
    script.start(node, {QStringLiteral(TOLLIVAR_BROWSER_BENCH_SCRIPT)});
    if (!script.waitForStarted()) {
        std::cerr << "node did not start.\n";
        return 1;
    }
    application.exec();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "Usage: tollivar_browser_bench HOME_FOLDER (a vault tollivar_bench_vault "
                     "made)\n";
        return 2;
    }
    setHomeFolderOverride(argv[1]);
    try {
        TollivarApp app(QStringLiteral(TOLLIVAR_RUNTIME_DIR));
        Screen_Manager* root = app.build();
        SignInAttempt attempt = Vault::signIn(bench::User, bench::Password);
        if (!attempt.vault) {
            std::cerr << "The vault in " << argv[1]
                      << " did not open: make it with tollivar_bench_vault first.\n";
            return 1;
        }
        for (const FieldList& entry : GitHubEntries) {
            if (!attempt.vault->add(entry).added()) {
                std::cerr << "The entry " << entry.at(0)
                          << " could not be added: give a fresh vault.\n";
                return 1;
            }
        }
        ui::signedInVault() = std::move(attempt.vault);
        app.show();
        root->setTransitionDuration(0.0);
        root->setCurrent(QStringLiteral("Main"));
        const int status = runScript(application, app, *root);
        ui::signedInVault().reset();
        return status;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    }
}
