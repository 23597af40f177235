#pragma once

#include "ui/frame/Content.h"

// The backup dialog's content: copies the vault files to the backup folder, or back.
class Backup : public tollivar::ui::Content {
    Q_OBJECT
public:
    using Content::Content;

    Q_INVOKABLE void backup();
    // Asks first, saying what the restore replaces; only its yes restores.
    Q_INVOKABLE void confirm_restore();
    Q_INVOKABLE void import_backup();
};
