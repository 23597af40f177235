/*
 * Calls hardenProcess() ahead of Qt's setup, then runs the application and turns an escaping
 * std::exception into exit code 1.
 */
#include "cipher/Hardening.h"
#include "ui/TollivarApp.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    tollivar::hardenProcess();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tollivar"));
    try {
        // Declared inside the try, so that failures of its constructor are caught too.
        TollivarApp app;
        return app.run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Tollivar could not start: %s\n", failure.what());
        return 1;
    }
}
