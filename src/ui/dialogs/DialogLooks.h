#pragma once

#include "ui/dialogs/Dialog.h"

#include <QMetaObject>

#include <vector>

// How every dialog of the program looks: one catalogue, so that a look is written once and
// every dialog can be walked (the geometry and accessibility tests open each one).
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

// Sharing, import and backup.
extern const DialogLook AuthenticationPrompt;
extern const DialogLook ChooseEntries;
extern const DialogLook CommonPasswordRequired;
extern const DialogLook ShareDone;
extern const DialogLook ShareRefused;
extern const DialogLook ImportDone;
extern const DialogLook ImportFailed;
extern const DialogLook BackupYourData;
extern const DialogLook BackupMade;
extern const DialogLook BackupFailed;
extern const DialogLook RestoreDone;
extern const DialogLook RestoreFailed;

// Failures.
extern const DialogLook SomethingWentWrong;
extern const DialogLook VaultError;
extern const DialogLook EntryNotStored;

struct Entry {
    const DialogLook* look;
    // The content class laid out in it.
    const QMetaObject* content;
};

// Every look with its content class.
const std::vector<Entry>& all();

} // namespace tollivar::ui::looks
