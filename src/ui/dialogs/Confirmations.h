#pragma once

#include "ui/frame/Content.h"

// The questions of the dialogs; `yes` goes on, `close` backs out.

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

// Before a restore: how many entries the vault holds now, which the backup's replace; -1 when
// that could not be read (a damaged vault is what a restore is often for).
class Restore_Confirmation : public Confirmation {
    Q_OBJECT
    Q_PROPERTY(int entries READ entries NOTIFY entriesChanged)
public:
    using Confirmation::Confirmation;
    int entries() const { return entries_; }
    void setEntries(int entries) {
        if (entries != entries_) {
            entries_ = entries;
            emit entriesChanged();
        }
    }

signals:
    void entriesChanged();

private:
    int entries_ = -1;
};

// A question whose words the code writes into `info`.
class InfoConfirmation : public Confirmation {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* info MEMBER info_)
public:
    using Confirmation::Confirmation;
    QQuickItem* info() const { return info_; }

private:
    QQuickItem* info_ = nullptr;
};

// A file of the vault failed its check: `info` says which and what to do, `yes` accepts the
// files as they are, or, where they do not open whole, offers to repair them; `close` leaves
// them.
class Files_Changed : public InfoConfirmation {
    Q_OBJECT
    Q_PROPERTY(bool repairs READ repairs NOTIFY repairsChanged)
public:
    using InfoConfirmation::InfoConfirmation;
    bool repairs() const { return repairs_; }
    void setRepairs(bool repairs) {
        if (repairs != repairs_) {
            repairs_ = repairs;
            emit repairsChanged();
        }
    }

signals:
    void repairsChanged();

private:
    bool repairs_ = false;
};
