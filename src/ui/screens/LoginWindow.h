#pragma once

#include "ui/frame/Dialog.h"
#include "ui/frame/Screen.h"

#include <QPointer>

namespace tollivar {
class Vault;
}

// The sign-in screen, first screen of the screen manager.
class LoginWindow : public tollivar::ui::Screen {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* username MEMBER username_)
    Q_PROPERTY(QQuickItem* p MEMBER p_)
    Q_PROPERTY(QQuickItem* errortext MEMBER errortext_)
    Q_PROPERTY(QQuickItem* user_check MEMBER user_check_)
    // A label that says why the program signed out by itself; the next sign-in empties it.
    Q_PROPERTY(QQuickItem* signout_notice MEMBER signout_notice_)
public:
    using Screen::Screen;

    // Puts the user name remembered on this computer in its input, and the keyboard in the
    // master password after it; looks for an account one frame after the screen shows.
    void on_enter() override;

    // Without an account: the welcome dialog, and the sign-up dialog after it however it closes.
    void welcome_screen();
    // The welcome dialog alone, on request.
    Q_INVOKABLE void welcome_screen1();
    void signup_pop();
    // Closes the sign-up dialog opened last, if it is still open.
    Q_INVOKABLE void close();
    Q_INVOKABLE void signup_check();
    void user_error_popup();
    Q_INVOKABLE void help1();
    // Derives the master key from `p` on every press; true when signed in, and the layout
    // then calls showEntries().
    Q_INVOKABLE bool Login_Authenticate();
    // The landing after a sign-in: the entry list, read afresh, with the keyboard in its filter.
    Q_INVOKABLE void showEntries();

    // Shows why the program signed out, until the next sign-in.
    void tellSignedOut(const QString& why);

    // The sign-up dialog opened last.
    tollivar::ui::Dialog* win() const { return win_; }

private:
    tollivar::ui::Dialog* openWelcome();
    // What every sign-in does once the vault opened: it becomes the signed-in one, its name is
    // remembered, and the screen is left as it was before any typing.
    void signedIn(tollivar::Vault&& vault);

    QQuickItem* username_ = nullptr;
    QQuickItem* p_ = nullptr;
    QQuickItem* errortext_ = nullptr;
    QQuickItem* user_check_ = nullptr;
    QQuickItem* signout_notice_ = nullptr;
    QPointer<tollivar::ui::Dialog> win_;
};
