#pragma once

#include "ui/frame/Content.h"
#include "ui/frame/Dialog.h"

#include <exception>

class Screen_Manager;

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

// The same for a failure: lead, in markup, then what the failure says, shown as written.
Dialog* openFailureDialog(Screen_Manager& manager, const DialogLook& look, const QString& lead,
                          const std::exception& failure);

} // namespace tollivar::ui
