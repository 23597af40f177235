// The desktop program's start, offscreen: from process start to the sign-in screen's first
// frame, and from a press of the sign-in button to the main screen's first frame.
#include "../VaultFixture.h"

#include "ui/app/FirstFrames.h"
#include "ui/app/TollivarApp.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/LoginWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using tollivar::bench::Vault;

constexpr int WaitLimitMs = 10000;

// The installed program's way: a process of its own, in the folder of its run-time files,
// saying on standard error when each screen's first frame is out.
void BM_StartToSignInFrame(benchmark::State& state) {
    Vault::of(1000);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(tollivar::homeFolder()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(tollivar::ui::FirstFrames::ReportVariable),
                       QStringLiteral("1"));
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QStringLiteral(TOLLIVAR_RUNTIME_DIR));
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardError);
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(TOLLIVAR_PROGRAM), {});
        bool shown = false;
        QByteArray said;
        while (!shown && clock.elapsed() < WaitLimitMs && program.waitForReadyRead(WaitLimitMs)) {
            said += program.readAllStandardError();
            shown = said.contains("first frame: login");
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        program.kill();
        program.waitForFinished();
        if (!shown) {
            state.SkipWithError(("the sign-in screen was not drawn: " + said).constData());
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToSignInFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// In this process, as the interface tests run it: the sign-in button pressed with the right
// name and master password, until the main screen's first frame; then signed out again.
void BM_SignInToMainFrame(benchmark::State& state) {
    Vault::of(static_cast<int>(state.range(0)));
    TollivarApp app(QStringLiteral(TOLLIVAR_RUNTIME_DIR));
    Screen_Manager* root = app.build();
    QString drawn;
    tollivar::ui::FirstFrames frames(app.window(), *root,
                                     [&](const QString& screen) { drawn = screen; });
    app.show();
    auto waitFor = [&](const QString& screen) {
        QElapsedTimer waited;
        waited.start();
        while (drawn != screen && waited.elapsed() < WaitLimitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
        }
        return drawn == screen;
    };
    if (!waitFor(QStringLiteral("login"))) {
        state.SkipWithError("the sign-in screen was not drawn");
        return;
    }
    QObject* login = root->get_screen(QStringLiteral("login"));
    auto* button = login->findChild<QQuickItem*>(QStringLiteral("signin"));
    for (auto _ : state) {
        login->findChild<QQuickItem*>(QStringLiteral("username"))
            ->setProperty("text", QString::fromLatin1(tollivar::bench::User));
        login->findChild<QQuickItem*>(QStringLiteral("p"))
            ->setProperty("text", QString::fromLatin1(tollivar::bench::Password));
        drawn.clear();
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(button, "clicked");
        const bool shown = waitFor(QStringLiteral("Main"));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (!shown) {
            state.SkipWithError("the main screen was not drawn");
            return;
        }
        root->setCurrent(QStringLiteral("login"));
        waitFor(QStringLiteral("login"));
    }
}
BENCHMARK(BM_SignInToMainFrame)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tollivar::ui::signedInVault().reset();
    return 0;
}
