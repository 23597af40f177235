#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tollivar::testing {

// tollivar-cli started beside the interface, on a home folder of the test's.
inline void startCli(QProcess& process, const QString& home, const QStringList& args,
                     const QString& input) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TOLLIVAR_CLI_PATH), args);
    process.write(input.toUtf8());
    process.closeWriteChannel();
}

struct CliResult {
    int status = -1;
    QString out, err;
};

// Waits generously: a command that hangs is the fault, however slow the machine.
inline CliResult finishCli(QProcess& process) {
    CliResult result;
    // A process may have ended already, while the test ran the event loop.
    if (process.state() != QProcess::NotRunning) {
        process.waitForFinished(120000);
    }
    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit) {
        result.status = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

inline CliResult runCli(const QString& home, const QStringList& args, const QString& input) {
    QProcess process;
    startCli(process, home, args, input);
    return finishCli(process);
}

} // namespace tollivar::testing
