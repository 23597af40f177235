#include "platform/Hardening.h"
#include "platform/Memory.h"
#include "ui/app/TollivarApp.h"

#include "Version.h"

#include <QDir>
#include <QGuiApplication>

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
