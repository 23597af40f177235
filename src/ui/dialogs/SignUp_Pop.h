#pragma once

#include "entries/Rules.h"
#include "ui/frame/Content.h"

class Screen_Manager;

namespace tollivar::ui {
class Dialog;
}

// The sign-up form. Its submit button `signup` calls check(); when that gives true the layout
// closes the dialog through the sign-in screen's close() and calls check_and_disp().
class SignUp_Pop : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* user MEMBER user_)
    Q_PROPERTY(QQuickItem* p1 MEMBER p1_)
    Q_PROPERTY(QQuickItem* p2 MEMBER p2_)
    Q_PROPERTY(QQuickItem* signup MEMBER signup_)
    Q_PROPERTY(QQuickItem* cred_error MEMBER cred_error_)
public:
    using Content::Content;

    // Creates the account and the vault; false, with "Sign-Up Failed" open and the three
    // inputs in the error look, when the sign-up rules refuse the texts.
    Q_INVOKABLE bool check();
    // Opens "Success!" 0.8 s later when an account exists now.
    Q_INVOKABLE void check_and_disp();

    // The content is gone by the time "Success!" opens, so this needs only the manager.
    static void successpop(Screen_Manager& manager);
    // "Sign-Up Failed", saying why: a rule, or the vault files a sign-up would replace.
    static tollivar::ui::Dialog* signUpFailed(Screen_Manager& manager,
                                              const tollivar::rules::Verdict& verdict);

private:
    QQuickItem* user_ = nullptr;
    QQuickItem* p1_ = nullptr;
    QQuickItem* p2_ = nullptr;
    QQuickItem* signup_ = nullptr;
    QQuickItem* cred_error_ = nullptr;
};
