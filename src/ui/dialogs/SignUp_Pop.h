#pragma once

#include "entries/Rules.h"
#include "ui/frame/Content.h"

#include <functional>
#include <memory>

class Screen_Manager;

namespace tollivar {
class Vault;
namespace ui {
class Dialog;
}
} // namespace tollivar

// The sign-up form. Its submit button `signup` calls check(); when that gives true the layout
// closes the dialog through the sign-in screen's close() and calls check_and_disp(). The
// account made is signed in to when "Success!" closes, without a second typing.
class SignUp_Pop : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* user MEMBER user_)
    Q_PROPERTY(QQuickItem* p1 MEMBER p1_)
    Q_PROPERTY(QQuickItem* p2 MEMBER p2_)
    Q_PROPERTY(QQuickItem* signup MEMBER signup_)
    Q_PROPERTY(QQuickItem* cred_error MEMBER cred_error_)
public:
    using Content::Content;

    // What to do with the vault signed in to once "Success!" closes.
    void whenSignedIn(std::function<void(tollivar::Vault&)> signedIn) {
        signedIn_ = std::move(signedIn);
    }

    // Creates the account and the vault, and signs in to it; false, with "Sign-Up Failed" open and
    // the three inputs in the error look, when the sign-up rules refuse the texts.
    Q_INVOKABLE bool check();
    // Opens "Success!" 0.8 s later when an account exists now.
    Q_INVOKABLE void check_and_disp();

    // The content is gone by the time "Success!" opens, so this needs only the manager;
    // closed is called as it closes.
    static void successpop(Screen_Manager& manager, std::function<void()> closed = {});
    // "Sign-Up Failed", saying why: a rule, or the vault files a sign-up would replace.
    static tollivar::ui::Dialog* signUpFailed(Screen_Manager& manager,
                                              const tollivar::rules::Verdict& verdict);

private:
    QQuickItem* user_ = nullptr;
    QQuickItem* p1_ = nullptr;
    QQuickItem* p2_ = nullptr;
    QQuickItem* signup_ = nullptr;
    QQuickItem* cred_error_ = nullptr;
    std::function<void(tollivar::Vault&)> signedIn_;
    std::shared_ptr<tollivar::Vault> made_; // from check() on, until "Success!" closes
};
