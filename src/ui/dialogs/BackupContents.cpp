#include "ui/dialogs/BackupContents.h"

#include "platform/Errors.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/shell/Guard.h"
#include "ui/shell/Screen_Manager.h"
#include "ui/shell/VaultAccess.h"
#include "ui/widgets/Markup.h"

using tollivar::ui::DialogLook;
namespace looks = tollivar::ui::looks;

namespace {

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
            openResultDialog(requireManager(), looks::BackupFailed,
                             QStringLiteral("No backup was made.\n") +
                                 markup::escape(QString::fromUtf8(failure.what())));
            return;
        }
        openResultDialog(requireManager(), looks::BackupMade, BackupMade);
    });
}

void Backup::import_backup() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        try {
            vault().restore();
        } catch (const std::exception& failure) {
            openResultDialog(requireManager(), looks::RestoreFailed,
                             RestoreFailed + QStringLiteral("\n") +
                                 markup::escape(QString::fromUtf8(failure.what())));
            return;
        }
        openResultDialog(requireManager(), looks::RestoreDone, RestoreDone);
    });
}
