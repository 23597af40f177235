#pragma once

#include "ui/frame/Dialog.h"

// How every dialog of the program looks, each written once. The catalogue that pairs each
// look with its content class is the application's (app/DialogCatalogue.h).
namespace tollivar::ui::looks {

// The sign-in screen's.
extern const DialogLook Welcome;
extern const DialogLook SignUp;
extern const DialogLook UserError;
extern const DialogLook Help;
extern const DialogLook SignUpFailed;
extern const DialogLook Success;

// The main screen's.
extern const DialogLook EntryError;
extern const DialogLook EntryAdded;

// The entry list's and the entry dialogs'.
extern const DialogLook EntryInformation;
extern const DialogLook SearchResult;
extern const DialogLook SearchFailed;
extern const DialogLook EditConfirmation;
extern const DialogLook DeleteConfirmation;
extern const DialogLook NothingDeleted;
extern const DialogLook PasswordHealth;
extern const DialogLook ChangeMasterPassword;
extern const DialogLook MasterPasswordChanged;

// Sharing, import and backup.
extern const DialogLook AuthenticationPrompt;
extern const DialogLook ChooseEntries;
extern const DialogLook CommonPasswordRequired;
extern const DialogLook ShareDone;
extern const DialogLook ShareRefused;
extern const DialogLook ImportDone;
extern const DialogLook ImportFailed;
extern const DialogLook BackupYourData;
extern const DialogLook RestoreConfirmation;
extern const DialogLook BackupMade;
extern const DialogLook BackupFailed;
extern const DialogLook MergedFromBackup;
extern const DialogLook NotMerged;
extern const DialogLook RestoreDone;
extern const DialogLook RestoreFailed;
extern const DialogLook BackupPassword;
extern const DialogLook RestoredWithItsPassword;

// The vault's files against their check values.
extern const DialogLook FilesChanged;
extern const DialogLook FilesAccepted;
extern const DialogLook RepairVault;
extern const DialogLook VaultRepaired;
extern const DialogLook ConflictCopies;
extern const DialogLook ConflictCopiesMerged;

// The browser extension's.
extern const DialogLook BrowserAssociation;
extern const DialogLook BrowserFill;
extern const DialogLook BrowserConnections;
extern const DialogLook BrowserNotice;

// Failures.
extern const DialogLook SomethingWentWrong;
extern const DialogLook VaultError;
extern const DialogLook EntryNotStored;

} // namespace tollivar::ui::looks
