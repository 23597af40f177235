/*
 * Runs the vault's backup and restore from the dialog's buttons and tells the outcome in a second
 * dialog. Both methods work inside guarded(), and each catches the failures it has its own dialog
 * for.
 */
#include "ui/dialogs/BackupContents.h"

#include "platform/Errors.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Guard.h"

namespace looks = tollivar::ui::looks;

namespace {

// These texts share names with dialog looks; the looks:: prefix in the calls below tells the two
// apart.
const QString BackupMade = QStringLiteral(
    "Backup has been successfully created at [color=00abae]Desktop/Tollivar Files/Backup![/color]");
const QString RestoreDone = QStringLiteral("Backup has been successfully imported from "
                                           "[color=00abae]Desktop/Tollivar Files/Backup![/color]");
const QString RestoreFailed = QStringLiteral(
    "Backup was not imported! Check [color=c30101]Desktop/Tollivar Files/Backup![/color]");

} // namespace

void Backup::backup() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        try {
            vault().backup();
        } catch (const tollivar::Error& failure) {
            // The previous backup set, if any, is still whole.
            openFailureDialog(requireManager(), looks::BackupFailed,
                              QStringLiteral("No backup was made.\n"), failure);
            // Leaves only the lambda, so that the success dialog does not follow the failure
            // dialog.
            return;
        }
        openResultDialog(requireManager(), looks::BackupMade, BackupMade);
    });
}

// Unlike backup(), this catches every standard exception, so a failure of another library type is
// also shown as a failed restore.
void Backup::import_backup() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        try {
            vault().restore();
        } catch (const std::exception& failure) {
            // The fixed text names the folder to check, and the cause follows on a line of its
            // own.
            openFailureDialog(requireManager(), looks::RestoreFailed,
                              RestoreFailed + QStringLiteral("\n"), failure);
            return;
        }
        openResultDialog(requireManager(), looks::RestoreDone, RestoreDone);
    });
}
