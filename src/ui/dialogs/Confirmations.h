#pragma once

#include "ui/frame/Content.h"

// The two questions of the entry dialogs; `yes` goes on, `close` backs out.

class Confirmation : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* yes MEMBER yes_)
public:
    using Content::Content;
    QQuickItem* yes() const { return yes_; }

private:
    QQuickItem* yes_ = nullptr;
};

class Edit_Confirmation : public Confirmation {
    Q_OBJECT
public:
    using Confirmation::Confirmation;
};

class Delete_Confirmation : public Confirmation {
    Q_OBJECT
public:
    using Confirmation::Confirmation;
};
