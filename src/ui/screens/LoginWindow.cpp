/*
 * Runs the sign-in screen: it fills in the remembered user name, offers a sign-up where there is
 * no account, and checks the typed master password. Login_Authenticate and the sign-up form both
 * end in signedIn, which moves the vault into the shared signedInVault() and resets the fields.
 * After a sign-up showEntries follows at once; Login_Authenticate only returns true and leaves the
 * change of screen to its caller. Dialogs are created by the screen manager, so the screen has to
 * be one of its pages.
 */
#include "ui/screens/LoginWindow.h"

#include "account/Account.h"
#include "modules/LoginScreenResponse.h"
#include "platform/Crypto.h"
#include "ui/dialogs/ConflictContents.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/FilesChanged.h"
#include "ui/dialogs/SignInContents.h"
#include "ui/dialogs/SignUp_Pop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/MainWindow.h"
#include "ui/screens/Password_Screen.h"
#include "ui/widgets/QuickInputLook.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/Widgets.h"
#include "vault/SignInState.h"
#include "vault/Vault.h"

namespace looks = tollivar::ui::looks;
using tollivar::ui::Dialog;

namespace {

// Master_Password holds the typed text only while the key is derived and checked, even on
// a failure.
class MasterPasswordScope {
public:
    // Master_Password is shared, so two scopes must not overlap: the end of the inner one would
    // wipe the text of the outer. A copy would do the same, hence the deleted copy operations.
    explicit MasterPasswordScope(std::string typed) { Master_Password = std::move(typed); }
    ~MasterPasswordScope() { tollivar::crypto::wipe(Master_Password); }
    MasterPasswordScope(const MasterPasswordScope&) = delete;
    MasterPasswordScope& operator=(const MasterPasswordScope&) = delete;
};

} // namespace

void LoginWindow::on_enter() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& username = need(username_, "LoginWindow", "username");
        QQuickItem& p = need(p_, "LoginWindow", "p");
        // Only an empty field is filled, so a name already typed survives a return to this screen.
        // With a name present the password becomes the first input.
        if (textOf(username).isEmpty()) {
            if (const std::optional<std::string> remembered =
                    tollivar::rememberedUserName(tollivar::VaultPaths::current())) {
                setTextOf(username, QString::fromStdString(*remembered));
            }
        }
        // The manager gives the first input the keyboard right after this.
        setFirstInput(textOf(username).isEmpty() ? &username : &p);
    });
    // Left to a one-shot timer, so that entering the screen and placing the keyboard are done
    // before a dialog may open.
    requireManager().clock().once(this, [this] { welcome_screen(); });
}

// With an account nothing opens. With none, either the reason a sign-up is impossible is shown, or
// the welcome, whose dismissal leads on to the sign-up form.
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
        openWelcome()->onDismiss(this, [this] { signup_pop(); });
    });
}

void LoginWindow::welcome_screen1() {
    tollivar::ui::guarded(this, [this] {
        // The same dialog, telling what the program is rather than what comes first.
        auto* about = requireManager().create<Welcome>();
        about->setAbout(true);
        Dialog::open(about, looks::Welcome)->connectClose();
    });
}

// Returns the dialog so the caller can add its own step on dismissal.
Dialog* LoginWindow::openWelcome() {
    Dialog* dialog = Dialog::open(requireManager().create<Welcome>(), looks::Welcome);
    dialog->connectClose();
    return dialog;
}

void LoginWindow::signup_pop() {
    // Asked here as well, because signup_check and Login_Authenticate come here without asking,
    // and the files may have changed while the welcome was open.
    if (const tollivar::rules::Verdict possible = tollivar::account::signUpPossible();
        !possible.ok()) {
        SignUp_Pop::signUpFailed(requireManager(), possible);
        return;
    }
    auto* form = requireManager().create<SignUp_Pop>();
    // The screen outlives the dialog, but not necessarily the wait for "Success!".
    form->whenSignedIn([screen = QPointer<LoginWindow>(this)](tollivar::Vault& made) {
        if (screen) {
            // signedIn can throw before it stores the vault, so the vault is tested before the
            // list is shown.
            tollivar::ui::guarded(screen, [&screen, &made] { screen->signedIn(std::move(made)); });
            if (tollivar::ui::signedInVault()) {
                screen->showEntries();
            }
        }
    });
    // Kept so that close() can dismiss the form later.
    win_ = Dialog::open(form, looks::SignUp);
}

void LoginWindow::close() {
    tollivar::ui::guarded(this, [this] {
        if (win_) {
            win_->dismiss();
        }
    });
}

// A sign-up is for a first account only: where one exists, the error dialog opens instead.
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
    Dialog::open(requireManager().create<UserError>(), looks::UserError)->connectClose();
}

void LoginWindow::help1() {
    tollivar::ui::guarded(this, [this] {
        Dialog::open(requireManager().create<Help1>(), looks::Help)->connectClose();
    });
}

void LoginWindow::tellSignedOut(const QString& why) {
    tollivar::ui::guarded(this, [this, &why] {
        tollivar::ui::setTextOf(
            tollivar::ui::need(signout_notice_, "LoginWindow", "signout_notice"), why);
    });
}

// Returns true only after signedIn has run through. Every other outcome leaves no vault signed in,
// because the old one is dropped first.
bool LoginWindow::Login_Authenticate() {
    using namespace tollivar::ui;
    return guarded(this, false, [this] {
        QQuickItem& username = need(username_, "LoginWindow", "username");
        QQuickItem& p = need(p_, "LoginWindow", "p");
        QQuickItem& errortext = need(errortext_, "LoginWindow", "errortext");

        // Declared outside the block so the result outlives the password: Master_Password is wiped
        // as soon as signIn returns or throws, before any dialog or message follows.
        tollivar::SignInAttempt attempt;
        {
            // Every press replaces the signed-in vault, before anything is looked at.
            signedInVault().reset();
            MasterPasswordScope typed(utf8(textOf(p)));
            attempt = tollivar::Vault::signIn(utf8(textOf(username)), Master_Password,
                                              changedFilesNotice(this));
        }
        // Nothing exists to check against, so both fields are emptied, the password among them,
        // and the sign-up form takes over.
        if (attempt.result == tollivar::SignInResult::NoAccount) {
            setTextOf(username, QString());
            clearSecret(p);
            signup_pop();
            return false;
        }
        if (attempt.result == tollivar::SignInResult::Refused) {
            setTextOf(errortext,
                      QStringLiteral("[u]Wrong credentials were entered. Try again![/u]"));
            setColorOf(errortext, theme::ErrorText);
            colorChange(username, true, QStringLiteral("Invalid Field"));
            colorChange(p, true, QStringLiteral("Invalid Field"));
            return false;
        }
        // Any result other than the two handled above has to carry a vault, which is moved out
        // here.
        signedIn(std::move(*attempt.vault));
        return true;
    });
}

// Looks up all the required fields before it touches the vault, so a layout that lacks one throws
// with nothing stored.
void LoginWindow::signedIn(tollivar::Vault&& vault) {
    using namespace tollivar::ui;
    QQuickItem& username = need(username_, "LoginWindow", "username");
    QQuickItem& p = need(p_, "LoginWindow", "p");
    QQuickItem& errortext = need(errortext_, "LoginWindow", "errortext");
    QQuickItem& user_check = need(user_check_, "LoginWindow", "user_check");

    // The parameter is moved from here on, so the steps below read the vault through
    // signedInVault().
    signedInVault() = std::move(vault);
    tollivar::rememberUserName(signedInVault()->paths(), signedInVault()->user());
    // A changed entries file is said at sign-in too, before the list reads it; what else
    // keeps it from being checked here, the list's own read says.
    try {
        signedInVault()->checkEntriesFile();
    } catch (const tollivar::Error&) {
    }
    setTextOf(user_check, QString());
    // The notice is optional here, while tellSignedOut, which has to show something in it,
    // requires it.
    if (signout_notice_ != nullptr) {
        setTextOf(*signout_notice_, QString());
    }
    setTextOf(errortext, QString());
    // Takes back the error colour and the "Invalid Field" hints that a refused attempt may have
    // left.
    setColorOf(errortext, theme::White);
    setTextOf(username, QString());
    clearSecret(p);
    colorChange(username, false, QStringLiteral("Username"));
    colorChange(p, false, QStringLiteral("Master Password"));
    // Comes last, when the vault is in place and the password field is already cleared.
    offerConflictCopies(this);
}

void LoginWindow::showEntries() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        Screen_Manager& shell = requireManager();
        // The cast gives null both for a missing screen and for one of another class, so one test
        // covers both. It comes before the refresh and the switch, so a failure leaves the current
        // screen as it was.
        auto* main = qobject_cast<MainWindow*>(shell.get_screen(QStringLiteral("Main")));
        auto* list = qobject_cast<Password_Screen*>(shell.get_screen(QStringLiteral("PassDisp")));
        if (main == nullptr || list == nullptr) {
            throw LayoutError("The layout file has no main screen \"Main\" or no entry list "
                              "screen \"PassDisp\".");
        }
        // As the main screen's "View Entries" does: the list read anew.
        main->refresh();
        shell.setCurrent(list->name());
        // Has to follow setCurrent, which gives the keyboard to the list screen's first input and
        // would otherwise take it from the filter.
        list->focusFilter();
    });
}
