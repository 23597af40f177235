#pragma once

#include "ui/dialogs/Confirmations.h"

#include <QObject>

// The conflict copies a sync tool left beside the vault: `info` names them, `yes` ("Merge")
// merges them, `close` ("Later") leaves them until the next sign-in, or until another comes.
class Conflict_Copies : public InfoConfirmation {
    Q_OBJECT
public:
    using InfoConfirmation::InfoConfirmation;
};

namespace tollivar::ui {

// At sign-in: when the signed-in vault's folder holds conflict copies, opens that dialog at the
// next frame, over the main screen, unless the user signed out by then; and again after a
// change that found copies come since.
void offerConflictCopies(const QObject* where);

} // namespace tollivar::ui
