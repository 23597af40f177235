/*
 * Turns the sign-up form's inputs into an account and then into a vault already signed in to.
 * check() does the work and leaves the vault in made_; check_and_disp(), which runs after it,
 * hands that vault and the signedIn_ callback to a delayed success dialog, and closing this dialog
 * runs the callback. The two functions that open dialogs are static, so they work without the
 * form.
 */
#include "ui/dialogs/SignUp_Pop.h"

#include "account/Account.h"
#include "modules/LoginScreenResponse.h"
#include "platform/Crypto.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/SignInContents.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/QuickInputLook.h"
#include "ui/widgets/Widgets.h"
#include "vault/Vault.h"

namespace looks = tollivar::ui::looks;
using tollivar::ui::Dialog;

namespace {

constexpr double SuccessDelaySeconds = 0.8;

} // namespace

bool SignUp_Pop::check() {
    using namespace tollivar::ui;
    return guarded(this, false, [this] {
        QQuickItem& user = need(user_, "SignUp_Pop", "user");
        QQuickItem& p1 = need(p1_, "SignUp_Pop", "p1");
        QQuickItem& p2 = need(p2_, "SignUp_Pop", "p2");

        std::string password = utf8(textOf(p1));
        std::string confirmation = utf8(textOf(p2));
        tollivar::rules::Verdict verdict;
        // Dropped before anything can fail, so that a refused attempt does not leave an earlier
        // attempt's vault for check_and_disp().
        made_.reset();
        try {
            verdict = tollivar::account::signUp(utf8(textOf(user)), password, confirmation);
            if (verdict.ok()) {
                // Signed in while the password is at hand, so that it is not kept for later.
                tollivar::SignInAttempt attempt =
                    tollivar::Vault::signIn(utf8(textOf(user)), password);
                // Without a vault, check() still gives true, as the account was made; made_ stays
                // empty and closing the success dialog then calls nothing.
                if (attempt.vault) {
                    made_ = std::make_shared<tollivar::Vault>(std::move(*attempt.vault));
                }
            }
        } catch (...) {
            // A throw skips the wipes below, so both texts are wiped here before the exception
            // goes on.
            tollivar::crypto::wipe(password);
            tollivar::crypto::wipe(confirmation);
            throw;
        }
        tollivar::crypto::wipe(password);
        tollivar::crypto::wipe(confirmation);

        if (!verdict.ok()) {
            signUpFailed(requireManager(), verdict)->returnFocusTo(&user);
            for (QQuickItem* input : {&user, &p1, &p2}) {
                colorChange(*input, true, QStringLiteral("Invalid"));
            }
            return false;
        }
        colorChange(user, false, QStringLiteral("Username"));
        colorChange(p1, false, QStringLiteral("Master Password"));
        colorChange(p2, false, QStringLiteral("Confirm Master Passwords"));
        return true;
    });
}

void SignUp_Pop::check_and_disp() {
    tollivar::ui::guarded(this, [this] {
        if (!LoginScreenResponse::CheckUser()) {
            return;
        }
        Screen_Manager& shell = requireManager();
        std::function<void()> closed;
        if (made_ && signedIn_) {
            // The closure holds its own share of the vault and its own copy of the callback, since
            // the form may be deleted during the delay.
            closed = [made = made_, signedIn = signedIn_] { signedIn(*made); };
        }
        // The context is the manager, not the form: the clock skips a call whose context is gone.
        shell.clock().once(
            &shell, [&shell, closed] { successpop(shell, closed); }, SuccessDelaySeconds);
    });
}

Dialog* SignUp_Pop::signUpFailed(Screen_Manager& manager, const tollivar::rules::Verdict& verdict) {
    auto* refusal = manager.create<signup_error>();
    refusal->setReason(QString::fromStdString(tollivar::rules::message(verdict)));
    refusal->setAboutTheRules(verdict.reason != tollivar::rules::Reason::VaultFilesExist);
    Dialog* dialog = Dialog::open(refusal, looks::SignUpFailed);
    dialog->connectClose();
    return dialog;
}

void SignUp_Pop::successpop(Screen_Manager& manager, std::function<void()> closed) {
    Dialog* dialog = Dialog::open(manager.create<Success_Signup>(), looks::Success);
    dialog->connectClose();
    // Calling an empty std::function throws, so none is attached.
    if (closed) {
        dialog->onDismiss(&manager, std::move(closed));
    }
}
