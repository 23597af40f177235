#include "platform/Hardening.h"
#include "platform/Memory.h"
#include "ui/app/TollivarApp.h"

#include "Version.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <exception>
#include <string_view>

int main(int argc, char* argv[]) {
    // Answered before Qt starts, so that it needs no display.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("tollivar %.*s\n", static_cast<int>(tollivar::Version.size()),
                    tollivar::Version.data());
        return 0;
    }
    tollivar::hardenProcess();
    tollivar::keepFreedMemory();
    // Qt Quick's own renderer draws this small fixed window without OpenGL, whose start
    // (driver, shader compilation: under a software GL, LLVM) took longer than the rest of
    // the start together. A backend chosen through QT_QUICK_BACKEND still wins.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tollivar"));
    // The desktop entry's name, which Wayland desktops match the window to (its app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("tollivar"));
    try {
        TollivarApp app(
            TollivarApp::filesFolder(QDir::currentPath(), QCoreApplication::applicationDirPath()));
        return app.run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Tollivar could not start: %s\n", failure.what());
        return 1;
    }
}
