#pragma once

#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <memory>
#include <string>

class Screen_Manager;

namespace tollivar::ui {
class AutoLock;
class BrowserServer;
class CopyNotice;
class Shortcuts;
} // namespace tollivar::ui

// The application: the window settings, the layout file and the run.
class TollivarApp {
public:
    static constexpr int Width = 800;
    static constexpr int Height = 600;

    // Puts the window settings in force, empties Master_Password and signs out.
    // workingFolder holds tollivarGUI.qml, UI/ and Fonts/. Needs a QGuiApplication.
    explicit TollivarApp(const QString& workingFolder = QDir::currentPath());
    ~TollivarApp();
    TollivarApp(const TollivarApp&) = delete;
    TollivarApp& operator=(const TollivarApp&) = delete;

    // The folder to read the layout file, images and fonts from: the working folder when it
    // holds the layout file, else the installed ../share/tollivar beside the program when
    // that does, else the working folder, whose missing layout file the start then names.
    static QString filesFolder(const QString& workingFolder, const QString& programFolder);

    // Compiles every QML component of the interface, then loads the layout file and gives
    // its root, the screen manager, and puts the user's settings (the idle time before the
    // sign-out, the clipboard's lifetime) in force, saying on standard error what it could
    // not use, and sets up the window's shortcuts and the notice of every copy. Throws LayoutError,
    // naming every error, when any fails.
    Screen_Manager* build();
    // Shows the window and enters the first screen.
    void show();
    // Answers the browser extension's native host at the socket; false when another program
    // does (the Browser Connections dialog says so).
    bool serveBrowsers(const std::string& socketPath);
    tollivar::ui::BrowserServer* browserServer() const { return browserServer_; }
    // build(), show(), listening on the system and session buses for sleep and the screen
    // lock, then the event loop until the window is closed.
    int run();

    tollivar::ui::AutoLock* autoLock() const { return autoLock_; }
    tollivar::ui::CopyNotice* copyNotice() const { return copyNotice_; }

    QQuickWindow& window() { return *window_; }
    Screen_Manager* root() const { return root_.get(); }
    // Whether Montserrat was found; without it Qt's default font serves.
    bool montserratLoaded() const { return montserrat_; }

private:
    QString folder_;
    bool montserrat_ = false;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<Screen_Manager> root_;
    tollivar::ui::AutoLock* autoLock_ = nullptr;           // owned by the root
    tollivar::ui::CopyNotice* copyNotice_ = nullptr;       // owned by the window's content item
    tollivar::ui::Shortcuts* shortcuts_ = nullptr;         // owned by the root
    tollivar::ui::BrowserServer* browserServer_ = nullptr; // owned by the root
};
