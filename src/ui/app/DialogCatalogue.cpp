/*
 * Builds one table that pairs the address of each listed dialog look with the Qt meta-object of
 * the content class shown in it. The table is made on the first call of all() and handed out by
 * reference from then on. Each entry holds two bare pointers and owns nothing, so walking the
 * table opens no dialog and creates no content. Looks and contents are matched many to many: a
 * look may come up with two contents, and one content class may serve many looks.
 */
#include "ui/app/DialogCatalogue.h"

#include "ui/dialogs/BackupContents.h"
#include "ui/dialogs/BrowserContents.h"
#include "ui/dialogs/Confirmations.h"
#include "ui/dialogs/ConflictContents.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/FilesChanged.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/dialogs/MainContents.h"
#include "ui/dialogs/MasterPasswordContents.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/ShareContents.h"
#include "ui/dialogs/SignInContents.h"
#include "ui/dialogs/SignUp_Pop.h"

namespace tollivar::ui::looks {

// Neither pointer is a unique key. AuthenticationPrompt has two entries, one with
// Login_Popup_export and one with Login_Popup_import, so a search that stops at the first match by
// look finds only the export one; resultpop in turn stands under many looks, from NothingDeleted
// to EntryNotStored.
const std::vector<Entry>& all() {
    // A function's static is built once, on first use, even when threads race to it. A leading ::
    // names the content class in the global namespace, as for Welcome and UserError, where a look
    // in this namespace has the same name.
    static const std::vector<Entry> every = {
        {&Welcome, &::Welcome::staticMetaObject},
        {&SignUp, &SignUp_Pop::staticMetaObject},
        {&UserError, &::UserError::staticMetaObject},
        {&Help, &Help1::staticMetaObject},
        {&SignUpFailed, &signup_error::staticMetaObject},
        {&Success, &Success_Signup::staticMetaObject},
        {&EntryError, &Password_Size_Popup::staticMetaObject},
        {&EntryAdded, &Password_Added::staticMetaObject},
        {&EntryInformation, &passwordpopup::staticMetaObject},
        {&SearchResult, &search_popup::staticMetaObject},
        {&SearchFailed, &search_popup::staticMetaObject},
        {&EditConfirmation, &Edit_Confirmation::staticMetaObject},
        {&DeleteConfirmation, &Delete_Confirmation::staticMetaObject},
        {&NothingDeleted, &resultpop::staticMetaObject},
        {&PasswordHealth, &Password_Health::staticMetaObject},
        {&ChangeMasterPassword, &Change_Master_Password::staticMetaObject},
        {&MasterPasswordChanged, &resultpop::staticMetaObject},
        {&AuthenticationPrompt, &Login_Popup_export::staticMetaObject},
        {&AuthenticationPrompt, &Login_Popup_import::staticMetaObject},
        {&ChooseEntries, &Choose_Export::staticMetaObject},
        {&CommonPasswordRequired, &Common_Password_Required::staticMetaObject},
        {&ShareDone, &resultpop::staticMetaObject},
        {&ShareRefused, &resultpop::staticMetaObject},
        {&ImportDone, &resultpop::staticMetaObject},
        {&ImportFailed, &resultpop::staticMetaObject},
        {&BackupYourData, &::Backup::staticMetaObject},
        {&RestoreConfirmation, &Restore_Confirmation::staticMetaObject},
        {&BackupMade, &resultpop::staticMetaObject},
        {&BackupFailed, &resultpop::staticMetaObject},
        {&MergedFromBackup, &resultpop::staticMetaObject},
        {&NotMerged, &resultpop::staticMetaObject},
        {&RestoreDone, &resultpop::staticMetaObject},
        {&RestoreFailed, &resultpop::staticMetaObject},
        {&BackupPassword, &Backup_Password::staticMetaObject},
        {&RestoredWithItsPassword, &resultpop::staticMetaObject},
        {&FilesChanged, &Files_Changed::staticMetaObject},
        {&FilesAccepted, &resultpop::staticMetaObject},
        {&RepairVault, &Repair_Vault::staticMetaObject},
        {&VaultRepaired, &resultpop::staticMetaObject},
        {&ConflictCopies, &Conflict_Copies::staticMetaObject},
        {&BrowserAssociation, &Browser_Question::staticMetaObject},
        {&BrowserFill, &Browser_Question::staticMetaObject},
        {&BrowserConnections, &Browser_Connections::staticMetaObject},
        {&BrowserNotice, &resultpop::staticMetaObject},
        {&ConflictCopiesMerged, &resultpop::staticMetaObject},
        {&SomethingWentWrong, &resultpop::staticMetaObject},
        {&VaultError, &resultpop::staticMetaObject},
        {&EntryNotStored, &resultpop::staticMetaObject},
    };
    // The vector lives until the program ends, so callers may keep the reference and pointers to
    // its entries.
    return every;
}

} // namespace tollivar::ui::looks
