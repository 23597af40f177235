#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>

class Screen_Manager;

namespace tollivar::ui {

// Signs out, exactly as the Sign Out button does, after a while without keyboard or mouse
// input, and when the desktop session locks or the machine goes to sleep, as the buses say.
class AutoLock : public QObject {
    Q_OBJECT
public:
    // Why the program signed out by itself, for the line it leaves on the sign-in screen.
    enum class Reason { Idle, ScreenLocked, Sleep };

    // "Signed out after 5 minutes without use.", and the like for the other reasons.
    static QString notice(Reason reason, double idleSeconds);

    // idleSeconds 0: no sign-out for idleness. Watches the application's input from now on.
    AutoLock(Screen_Manager& shell, double idleSeconds);
    ~AutoLock() override;

    // Listens for logind's PrepareForSleep on system and the screen saver's ActiveChanged on
    // session; a bus that is not there is left alone.
    void listen(QDBusConnection system, QDBusConnection session);

    // What the Sign Out button does, when someone is signed in.
    void lockNow();
    // lockNow(), and the sign-in screen says why, until the next sign-in.
    void lockFor(Reason reason);

public slots:
    void prepareForSleep(bool sleeping);
    void screenSaverActiveChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    Screen_Manager& shell_;
    double idleSeconds_;
    std::int64_t idleMilliseconds_;
    std::int64_t lastInput_ = 0;
    bool checking_ = false;
};

} // namespace tollivar::ui
