// The sign-out without a click: after a while without keyboard or mouse, and when the session
// locks or the machine goes to sleep, as a private bus tells it.
#include "SignedIn.h"

#include "ui/app/AutoLock.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/MasterPassword.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>

using namespace tollivar;
using tollivar::testing::setText;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::widget;

namespace {

// A dbus-daemon of the test's own, on a socket of its own.
class PrivateBus {
public:
    // Reads the daemon's address from its standard output, where --print-address=1 sends it. If
    // the daemon doesn't start, or prints nothing within ten seconds, address_ stays empty, and
    // that is how up() tells failure.
    PrivateBus() {
        // Without --nofork the daemon could detach from this process, and the kill() in the
        // destructor would miss it.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead(10000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        // Qt keeps connections by name, so this one has to go before the next data row starts its
        // own bus. Otherwise connectToBus() would hand back the old connection, tied to a daemon
        // that has ended.
        QDBusConnection::disconnectFromBus(QStringLiteral("tollivar-test"));
        daemon_.kill();
        daemon_.waitForFinished();
    }

    bool up() const { return !address_.isEmpty(); }
    // Each call on one bus gives the same named connection, so the test sends its signals over the
    // connection that AutoLock listens on.
    QDBusConnection connect() const {
        return QDBusConnection::connectToBus(address_, QStringLiteral("tollivar-test"));
    }

private:
    QProcess daemon_;
    QString address_;
};

// Asks for both halves of a sign-out: the vault is gone and the sign-in screen is showing.
bool signedOut(SignedIn& ui) {
    return !ui::signedInVault() && ui.root->current() == QStringLiteral("login");
}

} // namespace

class AutoLockTest : public QObject {
    Q_OBJECT

private slots:
    void idleTimeSignsOutAsTheButtonDoes() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        // The half-typed entry and the copied password give the sign-out something to clear;
        // without them the checks for empty text below would prove nothing.
        setText(ui.main, "description", QStringLiteral("half typed"));
        ui::Clipboard::instance().copy(QStringLiteral("a copied password"),
                                       QStringLiteral("Password"));
        ui::AutoLock lock(*ui.root, 0.4);

        // Input keeps the vault open past the idle time.
        for (int i = 0; i < 6; ++i) {
            // Six steps of 0.15 make 0.9 seconds, well past the limit of 0.4, yet no single step
            // reaches it. The vault stays open only if each mouse move starts the count again.
            ui::Clock::advance(0.15);
            QTest::mouseMove(&ui.window(), QPoint(100 + i, 100));
        }
        QVERIFY(ui::signedInVault());

        // The last move came after the last step, so this advance alone has to use up the whole
        // idle time.
        ui::Clock::advance(0.4);
        QVERIFY(signedOut(ui));
        QCOMPARE(text(widget(ui.main, "description")), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QVERIFY(ui.top() == nullptr);
        // An idle time of 0.4 seconds is expected to read as "1 second", neither zero nor a
        // fraction.
        QCOMPARE(text(widget(ui.login, "signout_notice")),
                 QStringLiteral("Signed out after 1 second without use."));
    }

    // The rows cover the singular minute, the plural, and a time under 60 seconds, which stays in
    // seconds.
    void theIdleNoticeNamesTheTime_data() {
        QTest::addColumn<double>("idleSeconds");
        QTest::addColumn<QString>("notice");
        QTest::newRow("one minute") << 60.0 << "Signed out after 1 minute without use.";
        QTest::newRow("the default") << 300.0 << "Signed out after 5 minutes without use.";
        QTest::newRow("under a minute") << 30.0 << "Signed out after 30 seconds without use.";
    }
    void theIdleNoticeNamesTheTime() {
        QFETCH(double, idleSeconds);
        QFETCH(QString, notice);
        QCOMPARE(ui::AutoLock::notice(ui::AutoLock::Reason::Idle, idleSeconds), notice);
    }

    // The line stays through a failed sign-in, the next sign-in empties it, and a sign-out by
    // the user leaves none.
    void theNoticeLastsUntilTheNextSignIn() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QQuickItem* notice = widget(ui.login, "signout_notice");
        QVERIFY(!notice->isVisible());
        // Calls the application's own AutoLock directly, so this test needs no bus.
        ui.app().autoLock()->lockFor(ui::AutoLock::Reason::Sleep);
        QVERIFY(signedOut(ui));
        QCOMPARE(text(notice), QStringLiteral("Signed out because the computer went to sleep."));
        QVERIFY(notice->isVisible());

        ui.type(widget(ui.login, "username"), QString::fromLatin1(testing::SignedInUser));
        ui.type(widget(ui.login, "p"), QStringLiteral("wrong horse"));
        ui.click(widget(ui.login, "signin"));
        QVERIFY(signedOut(ui));
        QVERIFY(notice->isVisible());

        setText(ui.login, "p", QString::fromLatin1(testing::SignedInPassword));
        ui.click(widget(ui.login, "signin"));
        QCOMPARE(ui.root->current(), QStringLiteral("PassDisp"));
        // Compares the text because isVisible() is also false when a parent item is hidden, which
        // would not show that the line was emptied.
        QCOMPARE(text(notice), QString());

        // Signing in led to PassDisp, while the sign-out button is looked up on the main screen.
        ui.root->setCurrent(QStringLiteral("Main"));
        ui.click(widget(ui.main, "signout"));
        QVERIFY(signedOut(ui));
        QVERIFY(!notice->isVisible());
    }

    void aLockedSessionOrSleepSignsOut_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("notice");
        const QString sleep = QStringLiteral("Signed out because the computer went to sleep.");
        const QString locked = QStringLiteral("Signed out because the screen was locked.");
        QTest::newRow("logind's sleep") << "/org/freedesktop/login1"
                                        << "org.freedesktop.login1.Manager"
                                        << "PrepareForSleep" << sleep;
        QTest::newRow("the screen saver") << "/org/freedesktop/ScreenSaver"
                                          << "org.freedesktop.ScreenSaver"
                                          << "ActiveChanged" << locked;
        QTest::newRow("GNOME's screen saver") << "/org/gnome/ScreenSaver"
                                              << "org.gnome.ScreenSaver"
                                              << "ActiveChanged" << locked;
    }
    void aLockedSessionOrSleepSignsOut() {
        QFETCH(QString, path);
        QFETCH(QString, interface);
        QFETCH(QString, signal);
        QFETCH(QString, notice);
        // Declared first and so destroyed last: the lock and the window are gone before the daemon
        // is killed.
        PrivateBus bus;
        QVERIFY2(bus.up(), "dbus-daemon did not start");
        SignedIn ui;
        QVERIFY(ui.showMain());
        ui::AutoLock lock(*ui.root, 0);
        // Has to come before the first send, since a bus does not keep signals for later
        // listeners.
        lock.listen(bus.connect(), bus.connect());

        // Waking up, or the screen saver ending, leaves the vault open.
        QDBusMessage message = QDBusMessage::createSignal(path, interface, signal);
        message << false;
        QVERIFY(bus.connect().send(message));
        // Something that must not happen can't be polled for, so this waits a fixed time while the
        // event loop delivers the signal. send() returning true only means that the message was
        // queued.
        QTest::qWait(300);
        QVERIFY(ui::signedInVault());

        // A new message is needed because << appends: reusing the first would send false and then
        // true as two arguments.
        message = QDBusMessage::createSignal(path, interface, signal);
        message << true;
        QVERIFY(bus.connect().send(message));
        QTRY_VERIFY_WITH_TIMEOUT(signedOut(ui), 5000);
        QCOMPARE(text(widget(ui.login, "signout_notice")), notice);
    }
};

QTEST_MAIN(AutoLockTest)
#include "AutoLockTest.moc"
