/*
 * Defines the looks that dialogs are opened with: title, size, background and whether a click
 * outside closes them. A field left out takes its default from DialogLook, so a missing align
 * means a left title and a missing separator means the line is drawn. Fields must be named in the
 * order the struct declares them. The constants are built at program start, and the order between
 * source files isn't fixed, so no static initialiser elsewhere should read them.
 */
#include "ui/dialogs/DialogLooks.h"

namespace tollivar::ui::looks {

namespace {

// The small result dialogs: a centred title over the 400 x 200 background.
DialogLook result(const char* title, bool autoDismiss) {
    // Only the title and the click outside vary. For example, result("Backup Created!", false)
    // gives a centred title at 400 x 200 that a click outside doesn't close, so its content needs
    // a button that does. A change here reaches every look made by this function, but not those
    // written out in full with the same values.
    return {.title = QString::fromUtf8(title),
            .align = TitleAlign::Centre,
            .size = {400, 200},
            .background = QStringLiteral("UI/popup400x200.png"),
            .autoDismiss = autoDismiss};
}

} // namespace

// The one look without the accent line, which would otherwise be drawn under an empty title. With
// no title the default alignment has no effect.
const DialogLook Welcome{.title = "",
                         .size = {400, 500},
                         .background = "UI/Welcome.png",
                         .autoDismiss = true,
                         .separator = false};
// A click outside closes this one, unlike the change of master password further down, which
// otherwise shares its background and centred title.
const DialogLook SignUp{.title = "Sign-Up Screen",
                        .align = TitleAlign::Centre,
                        .size = {400, 450},
                        .background = "UI/popup400x450.png",
                        .autoDismiss = true};
// Has the same values that result() would give with false, but is written out, so changes to
// result() don't reach it.
const DialogLook UserError{.title = "User Error Encountered!",
                           .align = TitleAlign::Centre,
                           .size = {400, 200},
                           .background = "UI/popup400x200.png",
                           .autoDismiss = false};
// The background is stretched over the dialog, so the image's size need not match: one named for
// 400 x 400 is drawn here at 400 x 250.
const DialogLook Help{.title = "Help",
                      .align = TitleAlign::Left,
                      .size = {400, 250},
                      .background = "UI/popup400x400.png",
                      .autoDismiss = false};
// Title on the left by default, since align is left out.
const DialogLook SignUpFailed{.title = "Sign-Up Failed",
                              .size = {400, 250},
                              .background = "UI/popup400x250.png",
                              .autoDismiss = true};
// Takes the 400 x 400 image at half its named height; the frame is as large as a result() dialog,
// but the title is on the left.
const DialogLook Success{.title = "Success!",
                         .size = {400, 200},
                         .background = "UI/popup400x400.png",
                         .autoDismiss = false};

// The full 400 x 400 leaves room for a longer text than the 200 high looks do.
const DialogLook EntryError{.title = "Entry Error!",
                            .size = {400, 400},
                            .background = "UI/popup400x400.png",
                            .autoDismiss = false};
// Has the values of result() with true: a click outside is enough to put it away.
const DialogLook EntryAdded{.title = "New Entry Added!",
                            .align = TitleAlign::Centre,
                            .size = {400, 200},
                            .background = "UI/popup400x200.png",
                            .autoDismiss = true};

// Same frame as the search result below, but a click outside leaves it open.
const DialogLook EntryInformation{.title = "Entry Information",
                                  .align = TitleAlign::Centre,
                                  .size = {400, 400},
                                  .background = "UI/popup400x400.png",
                                  .autoDismiss = false};
const DialogLook SearchResult{.title = "Search result",
                              .align = TitleAlign::Centre,
                              .size = {400, 400},
                              .background = "UI/popup400x400.png",
                              .autoDismiss = true};
// Differs from SearchResult only in autoDismiss: the title is the same, but a failed search stays
// until it is closed from within the dialog.
const DialogLook SearchFailed{.title = "Search result",
                              .align = TitleAlign::Centre,
                              .size = {400, 400},
                              .background = "UI/popup400x400.png",
                              .autoDismiss = false};
// This and the delete's look differ only in the title. A click outside neither confirms nor
// closes, so the user has to choose a button.
const DialogLook EditConfirmation{.title = "Edit Confirmation",
                                  .size = {400, 200},
                                  .background = "UI/popup400x200.png",
                                  .autoDismiss = false};
const DialogLook DeleteConfirmation{.title = "Delete Confirmation",
                                    .size = {400, 200},
                                    .background = "UI/popup400x200.png",
                                    .autoDismiss = false};
// Centred like the result dialogs, while the delete's question itself has its title on the left.
const DialogLook NothingDeleted{.title = "Nothing Deleted",
                                .align = TitleAlign::Centre,
                                .size = {400, 200},
                                .background = "UI/popup400x200.png",
                                .autoDismiss = false};

// Room for a summary, five rows of the list and Close.
const DialogLook PasswordHealth{.title = "Password Health",
                                .align = TitleAlign::Centre,
                                .size = {400, 500},
                                .background = "UI/popup400x450.png",
                                .autoDismiss = true};

// The sign-up's look, taller for the strength hint and the refusal said in place. Only its
// buttons close it: a click outside would drop three typed passwords.
const DialogLook ChangeMasterPassword{.title = "Change Master Password",
                                      .align = TitleAlign::Centre,
                                      .size = {400, 530},
                                      .background = "UI/popup400x450.png",
                                      .autoDismiss = false};
// Room for what the change means for the backup set.
const DialogLook MasterPasswordChanged{.title = "Master Password Changed",
                                       .align = TitleAlign::Centre,
                                       .size = {400, 250},
                                       .background = "UI/popup400x250.png",
                                       .autoDismiss = false};

// Left is also the default, so naming it here changes nothing.
const DialogLook AuthenticationPrompt{.title = "Authentication Prompt",
                                      .align = TitleAlign::Left,
                                      .size = {400, 450},
                                      .background = "UI/popup400x450.png",
                                      .autoDismiss = false};
const DialogLook ChooseEntries{.title = "Choose Entries to Share",
                               .align = TitleAlign::Centre,
                               .size = {720, 575},
                               .background = "UI/popup400x400.png",
                               .autoDismiss = false};
// Stays open on a click outside, while the two share results that follow close on one.
const DialogLook CommonPasswordRequired = result("Common Password Required!", false);
const DialogLook ShareDone = result("Share File Successfully Created!", true);
const DialogLook ShareRefused = result("Share Failed!", true);
const DialogLook ImportDone = result("Imported Successfully", false);
const DialogLook ImportFailed = result("Share Failed!", false);
// A click outside may close this one, as nothing runs until a button is pressed. The restore
// question opened from it does not close that way.
const DialogLook BackupYourData{.title = "Backup Your Data",
                                .align = TitleAlign::Centre,
                                .size = {400, 400},
                                .background = "UI/popup400x400.png",
                                .autoDismiss = true};
// As the delete asks; room for what the restore replaces.
const DialogLook RestoreConfirmation{.title = "Restore Confirmation",
                                     .size = {400, 250},
                                     .background = "UI/popup400x250.png",
                                     .autoDismiss = false};
// Opened by Backup::backup only after the vault call returned without throwing; BackupFailed takes
// its place when a tollivar::Error was caught.
const DialogLook BackupMade = result("Backup Created!", false);
const DialogLook BackupFailed = result("Backup Failed!", false);
// Twice the height of NotMerged, which needs room only for a short message.
const DialogLook MergedFromBackup{.title = "Merged From Backup",
                                  .align = TitleAlign::Centre,
                                  .size = {400, 400},
                                  .background = "UI/popup400x400.png",
                                  .autoDismiss = false};
const DialogLook NotMerged = result("Nothing Merged", false);
// Used when the restore goes through directly. RestoredWithItsPassword has the same title in a
// frame 50 higher.
const DialogLook RestoreDone = result("Imported Successfully", false);
const DialogLook RestoreFailed = result("Backup Not Restored!", false);
// The 400 x 400 image is drawn at nine tenths of its named height.
const DialogLook BackupPassword{.title = "Backup Password",
                                .align = TitleAlign::Centre,
                                .size = {400, 360},
                                .background = "UI/popup400x400.png",
                                .autoDismiss = false};
const DialogLook RestoredWithItsPassword{.title = "Imported Successfully",
                                         .align = TitleAlign::Centre,
                                         .size = {400, 250},
                                         .background = "UI/popup400x250.png",
                                         .autoDismiss = false};

// Room for the longest sentence, with two folders in it, over the buttons. Escape and a click
// outside close it as Close does: nothing is changed.
const DialogLook FilesChanged{.title = "Vault Files Changed",
                              .align = TitleAlign::Centre,
                              .size = {400, 350},
                              .background = "UI/popup400x400.png",
                              .autoDismiss = true};
const DialogLook FilesAccepted = result("Files Accepted", false);
// Unlike the Vault Files Changed dialog, this stays open on a click outside, and so does the
// result after it.
const DialogLook RepairVault{.title = "Repair Vault",
                             .align = TitleAlign::Centre,
                             .size = {400, 400},
                             .background = "UI/popup400x400.png",
                             .autoDismiss = false};
const DialogLook VaultRepaired = result("Vault Repaired", false);
// Later, Escape and a click outside all leave the copies for the next sign-in.
const DialogLook ConflictCopies{.title = "Conflict Copies Found",
                                .align = TitleAlign::Centre,
                                .size = {400, 400},
                                .background = "UI/popup400x400.png",
                                .autoDismiss = true};
// Larger than result() because the text has a line for each copy merged and one for each copy
// kept, with the reason. A click outside doesn't take that list away.
const DialogLook ConflictCopiesMerged{.title = "Conflict Copies Merged",
                                      .align = TitleAlign::Centre,
                                      .size = {400, 400},
                                      .background = "UI/popup400x400.png",
                                      .autoDismiss = false};

// A question from the browser: Deny, Escape and a click outside all say no.
const DialogLook BrowserAssociation{.title = "Allow Browser?",
                                    .align = TitleAlign::Centre,
                                    .size = {400, 300},
                                    .background = "UI/popup400x400.png",
                                    .autoDismiss = true};
// Opened through askInDialog, a click outside counts as a refusal: it dismisses the dialog, and
// the dismissal handler answers false when Allow wasn't pressed.
const DialogLook BrowserFill{.title = "Allow Site?",
                             .align = TitleAlign::Centre,
                             .size = {400, 250},
                             .background = "UI/popup400x250.png",
                             .autoDismiss = true};
// Closing by a click outside loses nothing, as a revoke takes effect when its button is pressed
// and no change waits for the dialog to close.
const DialogLook BrowserConnections{.title = "Browser Connections",
                                    .align = TitleAlign::Centre,
                                    .size = {400, 460},
                                    .background = "UI/popup400x400.png",
                                    .autoDismiss = true};
const DialogLook BrowserNotice = result("Browser Connection", false);

// Shares its frame with the two looks below; only the titles differ. It is 50 higher than
// result(), which leaves room for a longer message, and a click outside doesn't close it, so the
// error isn't lost to a stray click.
const DialogLook SomethingWentWrong{.title = "Something Went Wrong",
                                    .align = TitleAlign::Centre,
                                    .size = {400, 250},
                                    .background = "UI/popup400x250.png",
                                    .autoDismiss = false};
const DialogLook VaultError{.title = "Vault Error",
                            .align = TitleAlign::Centre,
                            .size = {400, 250},
                            .background = "UI/popup400x250.png",
                            .autoDismiss = false};
// Keep its frame in step with the two above if they should go on looking alike, since each is
// written out separately.
const DialogLook EntryNotStored{.title = "Entry Not Stored",
                                .align = TitleAlign::Centre,
                                .size = {400, 250},
                                .background = "UI/popup400x250.png",
                                .autoDismiss = false};

} // namespace tollivar::ui::looks
