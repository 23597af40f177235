/*
 * Runs the backup and the restore of the vault and tells the user how each went. Both methods have
 * the same shape: the vault does the work inside guarded(), a caught failure opens the failure
 * dialog with its reason, and only a call that returns normally reaches the success dialog.
 */
#include "ui/Backup.h"

#include "cipher/Errors.h"
#include "ui/Guard.h"
#include "ui/Markup.h"
#include "ui/ResultPop.h"
#include "ui/Screen_Manager.h"
#include "ui/VaultAccess.h"

using tollivar::ui::DialogLook;
using tollivar::ui::smallResultLook;

namespace {

const DialogLook BackupMadeDialog = smallResultLook("Backup Created!", false);
const DialogLook BackupFailedDialog = smallResultLook("Backup Failed!", false);
const DialogLook RestoreDoneDialog = smallResultLook("Imported Successfully", false);
const DialogLook RestoreFailedDialog = smallResultLook("Backup Not Restored!", false);

// These texts carry their own colour tags, so they go to the dialog unescaped, while a failure's
// own words pass through markup::escape() and are not read as tags.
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
            openResultDialog(requireManager(), BackupFailedDialog,
                             QStringLiteral("No backup was made.\n") +
                                 markup::escape(QString::fromUtf8(failure.what())));
            return;
        }
        openResultDialog(requireManager(), BackupMadeDialog, BackupMade);
    });
}

void Backup::import_backup() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        try {
            // Every standard exception is caught here, whereas backup() handles only
            // tollivar::Error and leaves the rest to guarded().
            vault().restore();
        } catch (const std::exception& failure) {
            openResultDialog(requireManager(), RestoreFailedDialog,
                             RestoreFailed + QStringLiteral("\n") +
                                 markup::escape(QString::fromUtf8(failure.what())));
            return;
        }
        openResultDialog(requireManager(), RestoreDoneDialog, RestoreDone);
    });
}
