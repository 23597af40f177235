/*
 * Ends a sign-in on one of three triggers: time without input, a screen saver signal or a sleep
 * signal. All three go through lockFor, which signs out by way of lockNow and then leaves the
 * reason on the sign-in screen. The event filter only notes the time of the last input in
 * lastInput_; check, called back by the shell's clock, compares that with the allowed period and
 * sets up its own next call.
 */
#include "ui/app/AutoLock.h"

#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/LoginWindow.h"
#include "ui/screens/MainWindow.h"

#include <QEvent>
#include <QGuiApplication>

#include <cmath>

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

QString count(long long n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

} // namespace

// Minutes are rounded to the nearest and seconds upwards: 90 gives "2 minutes", 0.5 gives "1
// second".
QString AutoLock::notice(Reason reason, double idleSeconds) {
    switch (reason) {
    case Reason::ScreenLocked:
        return QStringLiteral("Signed out because the screen was locked.");
    case Reason::Sleep:
        return QStringLiteral("Signed out because the computer went to sleep.");
    case Reason::Idle:
        break;
    }
    // The settings count in whole minutes; shorter times come only from tests and are
    // said in seconds rather than as "0 minutes".
    const QString idle =
        idleSeconds >= 60.0
            ? count(std::llround(idleSeconds / 60.0), "minute", "minutes")
            : count(static_cast<long long>(std::ceil(idleSeconds)), "second", "seconds");
    return QStringLiteral("Signed out after %1 without use.").arg(idle);
}

AutoLock::AutoLock(Screen_Manager& shell, double idleSeconds)
    : QObject(&shell), shell_(shell), idleSeconds_(idleSeconds),
      idleMilliseconds_(static_cast<std::int64_t>(idleSeconds * 1000.0)) {
    // Set before check(), which would otherwise measure the idle time from a lastInput_ of 0.
    lastInput_ = shell_.clock().now();
    QGuiApplication::instance()->installEventFilter(this);
    check();
}

AutoLock::~AutoLock() {
    if (QGuiApplication::instance() != nullptr) {
        QGuiApplication::instance()->removeEventFilter(this);
    }
}

void AutoLock::listen(QDBusConnection system, QDBusConnection session) {
    // The empty service name accepts the signal from whichever sender has this path and interface.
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
    if (!signedInVault()) {
        return;
    }
    if (auto* main = qobject_cast<MainWindow*>(shell_.get_screen(QStringLiteral("Main")))) {
        main->sign_out();
    }
    shell_.setCurrent(QStringLiteral("login"));
}

void AutoLock::lockFor(Reason reason) {
    // Tested here as well as in lockNow, because the notice must not be written when no one was
    // signed in, such as when the screen locks over the sign-in screen.
    if (!signedInVault()) {
        return;
    }
    lockNow();
    if (auto* login = qobject_cast<LoginWindow*>(shell_.get_screen(QStringLiteral("login")))) {
        login->tellSignedOut(notice(reason, idleSeconds_));
    }
}

void AutoLock::prepareForSleep(bool sleeping) {
    if (sleeping) {
        lockFor(Reason::Sleep);
    }
}

void AutoLock::screenSaverActiveChanged(bool active) {
    if (active) {
        lockFor(Reason::ScreenLocked);
    }
}

bool AutoLock::eventFilter(QObject* watched, QEvent* event) {
    if (isInput(event->type())) {
        lastInput_ = shell_.clock().now();
    }
    // The filter only watches: the base class returns false, so the event still reaches its
    // receiver.
    return QObject::eventFilter(watched, event);
}

// One call on the clock at a time: when it falls due, the time since the last input decides
// whether to sign out or to look again when the rest of the period is up.
void AutoLock::check() {
    if (idleMilliseconds_ <= 0 || checking_) {
        return;
    }
    // With a period of 300 s and the last input at 200 s, the call due at 300 s finds 100 s idle
    // and asks for another in 200 s.
    const std::int64_t idle = shell_.clock().now() - lastInput_;
    if (idle >= idleMilliseconds_) {
        lockFor(Reason::Idle);
        // Starts a new period. Without it the rest below would be zero or negative, and the next
        // call would be due at once.
        lastInput_ = shell_.clock().now();
    }
    const std::int64_t rest = idleMilliseconds_ - (shell_.clock().now() - lastInput_);
    checking_ = true;
    shell_.clock().watch(
        this,
        [this] {
            // Cleared first, or check() would return at its guard and the idle watch would end
            // here.
            checking_ = false;
            check();
        },
        static_cast<double>(rest) / 1000.0);
}

} // namespace tollivar::ui
