/*
 * Backs up the vault, restores it, and reports the outcome in a dialog. A restore begun at
 * confirm_restore asks first, with the present number of entries when it can be read, and goes on
 * to import_backup only when yes is pressed. Each step runs inside guarded(); failures that need
 * their own words are caught within it, and those handlers return before the success dialog is
 * reached.
 */
#include "ui/dialogs/BackupContents.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "ui/dialogs/Confirmations.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/MasterPasswordContents.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Widgets.h"

#include <QPointer>

namespace looks = tollivar::ui::looks;

namespace {

const QString BackupMade = QStringLiteral(
    "Backup has been successfully created at [color=00abae]Desktop/Tollivar Files/Backup![/color]");
const QString RestoreDone = QStringLiteral("Backup has been successfully imported from "
                                           "[color=00abae]Desktop/Tollivar Files/Backup![/color]");
// Ends without a line break, so import_backup adds one before passing it to openFailureDialog. The
// look of the same name is reached through looks::, so the two don't clash.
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
            return;
        }
        openResultDialog(requireManager(), looks::BackupMade, BackupMade);
    });
}

void Backup::confirm_restore() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        // Stays -1 if reading the titles throws; 12 titles make it 12. The titles live only inside
        // the try block, so they are gone before the question opens.
        int entries = -1;
        try {
            const tollivar::crypto::WipedTexts titles{vault().titles()};
            entries = static_cast<int>(titles.texts.size());
        } catch (const std::exception&) {
            // The question goes without the number.
        }
        auto* question = requireManager().create<Restore_Confirmation>();
        question->setEntries(entries);
        QQuickItem* yes = question->yes();
        // Null unless the layout has set it. No dialog owns the question yet, so it must be
        // deleted here before the throw.
        if (yes == nullptr) {
            delete question;
            throw LayoutError("The layout file gives Restore_Confirmation no widget \"yes\".");
        }
        Dialog* confirmation = Dialog::open(question, looks::RestoreConfirmation);
        confirmation->connectClose();
        // This content may be gone when yes is pressed, so the QPointer is checked first. The
        // question is dismissed before the import, which opens a dialog of its own.
        onPress(*yes, question, [self = QPointer<Backup>(this), confirmation] {
            confirmation->dismiss();
            if (self) {
                self->import_backup();
            }
        });
    });
}

void Backup::import_backup() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        try {
            vault().restore();
        } catch (const tollivar::BackupOfAnotherPassword&) {
            // Made before a change of master password: that password opens it.
            Backup_Password::open(requireManager());
            // Without this return the success dialog would open while the other password is still
            // being asked for.
            return;
        } catch (const std::exception& failure) {
            openFailureDialog(requireManager(), looks::RestoreFailed,
                              RestoreFailed + QStringLiteral("\n"), failure);
            return;
        }
        openResultDialog(requireManager(), looks::RestoreDone, RestoreDone);
    });
}
