/*
 * Drives the sign-in screen: the welcome and sign-up dialogs for a first user, and the check of
 * the typed username and master password. Entering the screen starts the welcome, which leads on
 * to the sign-up only when there is no user yet and a sign-up is possible. Login_Authenticate()
 * resets the signed-in vault first and fills it again only after a successful sign-in, so a
 * refused press leaves nobody signed in. win_ keeps the latest sign-up dialog for close() to
 * dismiss.
 */
#include "ui/LoginWindow.h"

#include "account/Account.h"
#include "cipher/Crypto.h"
#include "ui/Guard.h"
#include "ui/MasterPassword.h"
#include "ui/QuickInputLook.h"
#include "ui/Screen_Manager.h"
#include "ui/SignInContents.h"
#include "ui/SignUp_Pop.h"
#include "ui/Theme.h"
#include "ui/Widgets.h"
#include "vault/Vault.h"

using tollivar::ui::Dialog;
using tollivar::ui::DialogLook;
using tollivar::ui::TitleAlign;

namespace {

const DialogLook WelcomeDialog{.title = "",
                               .size = {400, 500},
                               .background = "UI/Welcome.png",
                               .autoDismiss = true,
                               .separator = false};
const DialogLook SignUpDialog{.title = "Sign-Up Screen",
                              .align = TitleAlign::Centre,
                              .size = {400, 450},
                              .background = "UI/popup400x450.png",
                              .autoDismiss = true};
const DialogLook UserErrorDialog{.title = "User Error Encountered!",
                                 .align = TitleAlign::Centre,
                                 .size = {400, 200},
                                 .background = "UI/popup400x200.png",
                                 .autoDismiss = false};
const DialogLook HelpDialog{.title = "Help",
                            .align = TitleAlign::Left,
                            .size = {400, 250},
                            .background = "UI/popup400x400.png",
                            .autoDismiss = false};

// Master_Password holds the typed text only while the key is derived and checked, even on
// a failure.
class MasterPasswordScope {
public:
    explicit MasterPasswordScope(std::string typed) { Master_Password = std::move(typed); }
    ~MasterPasswordScope() { tollivar::crypto::wipe(Master_Password); }
    // A copy would wipe Master_Password in its destructor while the first scope still needs it.
    MasterPasswordScope(const MasterPasswordScope&) = delete;
    MasterPasswordScope& operator=(const MasterPasswordScope&) = delete;
};

} // namespace

void LoginWindow::on_enter() {
    // The welcome is left to the clock rather than opened from inside on_enter().
    requireManager().clock().once(this, [this] { welcome_screen(); });
}

void LoginWindow::welcome_screen() {
    tollivar::ui::guarded(this, [this] {
        if (LoginScreenResponse::CheckUser()) {
            return;
        }
        // Vault files without an account: a sign-up would replace them, so it is not offered.
        if (const tollivar::rules::Verdict possible = tollivar::account::signUpPossible();
            !possible.ok()) {
            SignUp_Pop::signUpFailed(requireManager(), possible);
            return;
        }
        // The sign-up waits until the welcome is dismissed, so the two dialogs do not lie on top
        // of each other.
        openWelcome()->onDismiss(this, [this] { signup_pop(); });
    });
}

// The same welcome with no sign-up behind it, whether or not a user exists.
void LoginWindow::welcome_screen1() {
    tollivar::ui::guarded(this, [this] { openWelcome(); });
}

Dialog* LoginWindow::openWelcome() {
    Dialog* dialog = Dialog::open(requireManager().create<Welcome>(), WelcomeDialog);
    dialog->connectClose();
    return dialog;
}

// The check is repeated here because signup_check() and Login_Authenticate() arrive without it,
// and the files may have changed while the welcome was open.
void LoginWindow::signup_pop() {
    if (const tollivar::rules::Verdict possible = tollivar::account::signUpPossible();
        !possible.ok()) {
        SignUp_Pop::signUpFailed(requireManager(), possible);
        return;
    }
    win_ = Dialog::open(requireManager().create<SignUp_Pop>(), SignUpDialog);
}

void LoginWindow::close() {
    tollivar::ui::guarded(this, [this] {
        if (win_) {
            win_->dismiss();
        }
    });
}

// When CheckUser() finds a user, the user error dialog takes the place of the sign-up.
void LoginWindow::signup_check() {
    tollivar::ui::guarded(this, [this] {
        if (LoginScreenResponse::CheckUser()) {
            user_error_popup();
        } else {
            signup_pop();
        }
    });
}

void LoginWindow::user_error_popup() {
    Dialog::open(requireManager().create<UserError>(), UserErrorDialog)->connectClose();
}

void LoginWindow::help1() {
    tollivar::ui::guarded(this, [this] {
        Dialog::open(requireManager().create<Help1>(), HelpDialog)->connectClose();
    });
}

bool LoginWindow::Login_Authenticate() {
    using namespace tollivar::ui;
    return guarded(this, false, [this] {
        QQuickItem& username = need(username_, "LoginWindow", "username");
        QQuickItem& p = need(p_, "LoginWindow", "p");
        QQuickItem& errortext = need(errortext_, "LoginWindow", "errortext");
        QQuickItem& user_check = need(user_check_, "LoginWindow", "user_check");

        // Declared outside the inner block so that the result outlives the typed password, which
        // is wiped at the block's end, before any dialog opens.
        tollivar::SignInAttempt attempt;
        {
            // Every press replaces the signed-in vault, before anything is looked at.
            signedInVault().reset();
            MasterPasswordScope typed(utf8(textOf(p)));
            attempt = tollivar::Vault::signIn(utf8(textOf(username)), Master_Password);
        }
        // With no account to check against, the inputs are emptied and the sign-up is tried
        // instead.
        if (attempt.result == tollivar::SignInResult::NoAccount) {
            setTextOf(username, QString());
            setTextOf(p, QString());
            signup_pop();
            return false;
        }
        if (attempt.result == tollivar::SignInResult::Refused) {
            setTextOf(errortext,
                      QStringLiteral("[u]Wrong credentials were entered. Try again![/u]"));
            setColorOf(errortext, theme::ErrorRed);
            // Both inputs are marked alike, so the screen does not tell which of the two was
            // wrong.
            colorChange(username, true, QStringLiteral("Invalid Field"));
            colorChange(p, true, QStringLiteral("Invalid Field"));
            return false;
        }
        // Neither NoAccount nor Refused: the vault is taken over, and the lines below undo the
        // marks an earlier refusal left.
        signedInVault() = std::move(attempt.vault);
        setTextOf(user_check, QString());
        setTextOf(errortext, QString());
        setColorOf(errortext, theme::White);
        setTextOf(username, QString());
        setTextOf(p, QString());
        colorChange(username, false, QStringLiteral("Username"));
        colorChange(p, false, QStringLiteral("Master Password"));
        return true;
    });
}
