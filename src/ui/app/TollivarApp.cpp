/*
 * Sets up the program's window, loads the interface into it and runs the event loop. The
 * constructor prepares the font, the window and the QML types; build() then creates the screen
 * manager, on which the lock timer, shortcuts and browser server depend. run() makes the calls in
 * the order they need: build(), the browser socket, show(), the bus listeners and the event loop.
 */
#include "ui/app/TollivarApp.h"

#include "platform/LocalSocket.h"
#include "ui/app/AutoLock.h"
#include "ui/app/BrowserServer.h"
#include "ui/app/FirstFrames.h"
#include "ui/app/InterfaceCheck.h"
#include "ui/app/QmlTypes.h"
#include "ui/app/Shortcuts.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/CopyNotice.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/Widgets.h"
#include "vault/Settings.h"

#include <QDebug>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int DefaultFontPixels = 15;
const QString LayoutFile = QStringLiteral("tollivarGUI.qml");

// Montserrat as the default font; the italic faces are the upright files, slanted by Qt.
bool loadMontserrat(const QString& folder) {
    const int regular =
        QFontDatabase::addApplicationFont(folder + QStringLiteral("/Fonts/Montserrat-Regular.ttf"));
    const int bold =
        QFontDatabase::addApplicationFont(folder + QStringLiteral("/Fonts/Montserrat-Bold.ttf"));
    QFont font = QGuiApplication::font();
    // addApplicationFont() returns -1 on failure, and one missing weight is enough to keep the
    // default family. The pixel size is applied either way.
    const bool found = regular >= 0 && bold >= 0;
    if (found) {
        font = QFont(QStringLiteral("Montserrat"));
    }
    font.setPixelSize(DefaultFontPixels);
    QGuiApplication::setFont(font);
    return found;
}

// A failure is told in a dialog of the window it happened in.
void reportInDialog(const QObject* where, const QString& message) {
    Screen_Manager* manager = tollivar::ui::managerOf(where);
    // With no screen manager there is nowhere to open a dialog, so the message goes to the log.
    if (manager == nullptr) {
        qCritical().noquote() << message;
        return;
    }
    tollivar::ui::openResultDialog(*manager, tollivar::ui::looks::SomethingWentWrong,
                                   tollivar::ui::markup::escape(message));
}

} // namespace

TollivarApp::TollivarApp(const QString& workingFolder)
    : folder_(QDir(workingFolder).absolutePath()), engine_(std::make_unique<QQmlEngine>()) {
    montserrat_ = loadMontserrat(folder_);

    const QIcon icon(folder_ + QStringLiteral("/UI/winicon.png"));
    QGuiApplication::setWindowIcon(icon);
    window_ = std::make_unique<QQuickWindow>();
    window_->setTitle(QStringLiteral("Tollivar"));
    window_->setIcon(icon);
    // Equal limits make the window fixed: resizing has no effect.
    window_->setMinimumSize(QSize(Width, Height));
    window_->setMaximumSize(QSize(Width, Height));
    window_->resize(Width, Height);
    window_->setFlag(Qt::MSWindowsFixedSizeDialogHint);
    window_->setColor(QColor::fromRgbF(30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 1.0f));

    // Sign-in state is held outside this object, so it is cleared here for each new application.
    tollivar::ui::forgetSignedIn();

    // Has to precede build(), whose QML files name these types.
    tollivar::ui::registerQmlTypes();
    tollivar::ui::setFailureReporter(reportInDialog);
}

// Defined here, where Screen_Manager is a complete type, as unique_ptr needs. Members go in
// reverse order: the root with its helpers first, then the window they refer to, then the engine.
TollivarApp::~TollivarApp() = default;

QString TollivarApp::filesFolder(const QString& workingFolder, const QString& programFolder) {
    const QString installed = QDir(programFolder).filePath(QStringLiteral("../share/tollivar"));
    // With the program in /usr/bin and no layout file in the working folder, the result is
    // /usr/share/tollivar if the layout file is there.
    if (!QFileInfo::exists(QDir(workingFolder).filePath(LayoutFile)) &&
        QFileInfo::exists(QDir(installed).filePath(LayoutFile))) {
        return QDir::cleanPath(installed);
    }
    return workingFolder;
}

Screen_Manager* TollivarApp::build() {
    const QString path = folder_ + '/' + LayoutFile;
    // Throws before anything is created, so a broken component leaves no half-built root behind.
    tollivar::ui::compileComponents(*engine_, tollivar::ui::interfaceComponents(path));
    QQmlComponent component(engine_.get(), QUrl::fromLocalFile(path));
    QObject* object = component.isError() ? nullptr : component.create();
    if (object == nullptr) {
        throw tollivar::ui::LayoutError("The layout file " + path.toStdString() +
                                        " did not load:\n" + component.errorString().toStdString());
    }
    auto* root = qobject_cast<Screen_Manager*>(object);
    if (root == nullptr) {
        // Nothing owns the object yet, so it is deleted before the throw.
        delete object;
        throw tollivar::ui::LayoutError("The root of the layout file must be a Screen_Manager.");
    }
    // root_ owns the manager, so the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    root_.reset(root);
    // Sets only the visual parent, which makes the root draw in the window; deletion stays with
    // root_.
    root->setParentItem(window_->contentItem());
    root->setSize(QSizeF(Width, Height));

    std::vector<std::string> warnings;
    const tollivar::Settings settings =
        tollivar::readSettings(tollivar::VaultPaths::current(), warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    tollivar::ui::Clipboard::instance().setLifetime(settings.clearSeconds);
    // Minutes become seconds: 5 gives 300.0.
    autoLock_ = new tollivar::ui::AutoLock(*root, settings.idleMinutes * 60.0);
    copyNotice_ = new tollivar::ui::CopyNotice(*engine_, *window_->contentItem(),
                                               tollivar::ui::Clipboard::instance());
    tollivar::ui::createItem(*engine_, "TipLook.qml", *window_->contentItem(), {},
                             "The tooltip look");
    shortcuts_ = new tollivar::ui::Shortcuts(*window_, *root, *autoLock_);
    return root;
}

void TollivarApp::show() {
    window_->show();
    if (root_) {
        root_->start();
    }
}

bool TollivarApp::serveBrowsers(const std::string& socketPath) {
    // A repeated call tries the same server again instead of making a second one. build() must
    // have run, since root_ is dereferenced.
    if (browserServer_ == nullptr) {
        browserServer_ = new tollivar::ui::BrowserServer(*root_, *window_);
    }
    const bool serving = browserServer_->listen(socketPath);
    if (!serving) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(browserServer_->status()));
    }
    return serving;
}

int TollivarApp::run() {
    build();
    // The result is ignored: without the socket the program still starts, and the reason has been
    // printed.
    serveBrowsers(tollivar::local::browserSocketPath());
    if (qEnvironmentVariableIsSet(tollivar::ui::FirstFrames::ReportVariable)) {
        // The root becomes its parent and deletes it. It is made before show() so that the first
        // screen's frame is not missed.
        new tollivar::ui::FirstFrames(*window_, *root_, [](const QString& screen) {
            std::fprintf(stderr, "first frame: %s\n", qUtf8Printable(screen));
            std::fflush(stderr);
        });
    }
    show();
    autoLock_->listen(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
    return QGuiApplication::exec();
}
