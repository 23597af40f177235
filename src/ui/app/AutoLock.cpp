/*
 * Signs the user out after a period without input, when the machine is about to sleep, or when a
 * screen saver becomes active. An application-wide event filter only records the time of the last
 * input, and check() compares that time with the period and books its next run on the shell's
 * clock. The bus slots skip the clock and call lockNow() directly. The object is a child of the
 * screen manager, whose clock and screens it uses.
 */
#include "ui/app/AutoLock.h"

#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/MainWindow.h"

#include <QEvent>
#include <QGuiApplication>

namespace tollivar::ui {

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

AutoLock::AutoLock(Screen_Manager& shell, double idleSeconds)
    : QObject(&shell), shell_(shell),
      idleMilliseconds_(static_cast<std::int64_t>(idleSeconds * 1000.0)) {
    // Set before check(), which would otherwise measure the idle time from zero.
    lastInput_ = shell_.clock().now();
    QGuiApplication::instance()->installEventFilter(this);
    check();
}

AutoLock::~AutoLock() {
    // The application object may already be gone when this is destroyed, and then there is no
    // filter left to remove.
    if (QGuiApplication::instance() != nullptr) {
        QGuiApplication::instance()->removeEventFilter(this);
    }
}

void AutoLock::listen(QDBusConnection system, QDBusConnection session) {
    // An empty service name matches the signal by path, interface and name, whichever service
    // sends it.
    system.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"),
                   QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    // The freedesktop screen saver, and GNOME's, which says the same under its own name.
    session.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                    QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"),
                    this, SLOT(screenSaverActiveChanged(bool)));
    session.connect(QString(), QStringLiteral("/org/gnome/ScreenSaver"),
                    QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                    SLOT(screenSaverActiveChanged(bool)));
}

void AutoLock::lockNow() {
    // With nobody signed in, an idle period that runs out leaves the current screen as it is.
    if (!signedInVault()) {
        return;
    }
    if (auto* main = qobject_cast<MainWindow*>(shell_.get_screen(QStringLiteral("Main")))) {
        main->sign_out();
    }
    shell_.setCurrent(QStringLiteral("login"));
}

void AutoLock::prepareForSleep(bool sleeping) {
    if (sleeping) {
        lockNow();
    }
}

void AutoLock::screenSaverActiveChanged(bool active) {
    if (active) {
        lockNow();
    }
}

bool AutoLock::eventFilter(QObject* watched, QEvent* event) {
    if (isInput(event->type())) {
        lastInput_ = shell_.clock().now();
    }
    // The base class returns false, so the event still reaches its receiver; this filter only
    // observes.
    return QObject::eventFilter(watched, event);
}

// One call on the clock at a time: when it falls due, the time since the last input decides
// whether to sign out or to look again when the rest of the period is up.
void AutoLock::check() {
    // A period of 0 never books a call, which turns the idle sign-out off. checking_ keeps a
    // second call from being booked while one is pending.
    if (idleMilliseconds_ <= 0 || checking_) {
        return;
    }
    const std::int64_t idle = shell_.clock().now() - lastInput_;
    if (idle >= idleMilliseconds_) {
        lockNow();
        // Starts a fresh period after a sign-out. Without it the rest below would be zero or
        // negative and the check would come due again at once, over and over.
        lastInput_ = shell_.clock().now();
    }
    // With a period of 600000 ms and the last input 450000 ms ago, the rest is 150000 ms, so the
    // next look comes in 150 seconds.
    const std::int64_t rest = idleMilliseconds_ - (shell_.clock().now() - lastInput_);
    checking_ = true;
    shell_.clock().watch(
        this,
        [this] {
            // Cleared first, or check() would return at its guard and the chain of calls would
            // end.
            checking_ = false;
            check();
        },
        static_cast<double>(rest) / 1000.0);
}

} // namespace tollivar::ui
