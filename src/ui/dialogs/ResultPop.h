#pragma once

#include "ui/dialogs/Content.h"
#include "ui/dialogs/Dialog.h"

// The content of every result dialog: a message label `info`, which renders markup and wraps
// to the dialog's width, and a button `close`.
class resultpop : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* info MEMBER info_)
public:
    using Content::Content;

    QQuickItem* info() const { return info_; }

private:
    QQuickItem* info_ = nullptr;
};

namespace tollivar::ui {

// Opens a result dialog showing message, in markup, with its `close` button connected.
Dialog* openResultDialog(Screen_Manager& manager, const DialogLook& look, const QString& message);

} // namespace tollivar::ui
