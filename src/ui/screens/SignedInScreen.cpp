/*
 * Opens the sign-in dialogs that precede sharing and importing passwords. Both methods create
 * their own kind of Login_Popup and hand it to openSignIn, which adds an explanation and shows it.
 */
#include "ui/screens/SignedInScreen.h"

#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ShareContents.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Widgets.h"

#include <QQmlEngine>

namespace tollivar::ui {

namespace {

const QString ShareExplanation =
    QStringLiteral("This process will [color=00abae]enable you to share your passwords with "
                   "friends/family members.[/color]");
const QString ImportExplanation =
    QStringLiteral("This is an [color=00abae]import process of passwords[/color], they will be "
                   "added to your list if any.");
constexpr int ImportExplanationFontSize = 14;

// Adds the explanatory label on top of the content's own widgets and opens the dialog.
void openSignIn(Login_Popup* content, const QString& explanation, int fontSize) {
    // Until Dialog::open takes the content, no dialog looks after it, so a failure in between has
    // to delete it here.
    try {
        QQmlEngine* engine = qmlEngine(content->manager());
        if (engine == nullptr) {
            throw LayoutError("The sign-in dialog was made outside the layout file.");
        }
        // Created inside the content before it is shown, so the dialog opens with its explanation
        // in place.
        createItem(*engine, "ExplanatoryLabel.qml", *content,
                   {{QStringLiteral("text"), explanation}, {QStringLiteral("fontSize"), fontSize}},
                   "The explanatory label");
    } catch (...) {
        delete content;
        // Passed on after the cleanup, so that the guard in the calling method still learns of the
        // failure.
        throw;
    }
    Dialog::open(content, looks::AuthenticationPrompt)->connectClose();
}

} // namespace

void SignedInScreen::Export_Passwords() {
    guarded(this, [this] {
        openSignIn(requireManager().create<Login_Popup_export>(), ShareExplanation, 0);
    });
}

void SignedInScreen::Import_Passwords() {
    guarded(this, [this] {
        // Differs from the export only in the content class, the text and an explicit font size.
        openSignIn(requireManager().create<Login_Popup_import>(), ImportExplanation,
                   ImportExplanationFontSize);
    });
}

} // namespace tollivar::ui
