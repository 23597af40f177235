#pragma once

#include "ui/frame/Content.h"

// The backup dialog's content: copies the vault files to the backup folder, or back.
class Backup : public tollivar::ui::Content {
    Q_OBJECT
public:
    using Content::Content;

    Q_INVOKABLE void backup();
    Q_INVOKABLE void import_backup();
};
