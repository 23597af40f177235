#pragma once

#include "entries/Entry.h"
#include "modules/Password_Read_Write.h"
#include "ui/frame/Content.h"

namespace tollivar::ui {

// What both entry dialogs hold: the four fields of one entry, its copy actions, and the edit
// that acts on the vault. `delete` is a reserved word in C++ and in the layout language, so
// its button is `deleteButton`.
class EntryPopup : public Content {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* title MEMBER title_)
    Q_PROPERTY(QQuickItem* username MEMBER username_)
    Q_PROPERTY(QQuickItem* password MEMBER password_)
    Q_PROPERTY(QQuickItem* notes MEMBER notes_)
    Q_PROPERTY(QQuickItem* deleteButton MEMBER delete_)
    Q_PROPERTY(QQuickItem* edit MEMBER edit_)
    Q_PROPERTY(QQuickItem* edittoggle MEMBER edittoggle_)
    Q_PROPERTY(bool viewing MEMBER viewing_ NOTIFY viewingChanged)
    Q_PROPERTY(bool mask MEMBER mask_ NOTIFY maskChanged)
    // False for the result of a search that found nothing: its fields hold the message.
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)
    // What the last save did, in a word for the user.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
public:
    using Content::Content;
    ~EntryPopup() override;

    Q_INVOKABLE void copytoclip1();
    Q_INVOKABLE void copytoclip2();

    // The four texts as they stand now, as stored: line breaks in the notes show as such in
    // the dialog.
    FieldList fields() const;
    // Shows an entry as stored: its texts go into the fields, and an edit replaces it.
    void setFields(const FieldList& entry);
    void setTitle(const QString& title);
    // The entry as the vault holds it: as opened, then as last saved.
    const FieldList& stored() const { return stored_; }

    bool found() const { return found_; }
    void setFound(bool found);
    QString status() const { return status_; }
    void setStatus(const QString& status);

    // Releases edittoggle, then replaces the stored entry by the texts as they stand now:
    // Clash when another entry has the new title exactly, NotFound when the stored entry is
    // no longer in the vault. Once Edited, the texts saved are the stored entry.
    Password_Read_Write::EditOutcome editEntry();

    QQuickItem& deleteButton() const;
    QQuickItem& editButton() const;

    // Wipes the entry as stored and empties the four fields.
    void wipeSecrets() override;

signals:
    void viewingChanged();
    void maskChanged();
    void foundChanged();
    void statusChanged();

private:
    QQuickItem* title_ = nullptr;
    QQuickItem* username_ = nullptr;
    QQuickItem* password_ = nullptr;
    QQuickItem* notes_ = nullptr;
    QQuickItem* delete_ = nullptr;
    QQuickItem* edit_ = nullptr;
    QQuickItem* edittoggle_ = nullptr;
    bool viewing_ = true;
    bool mask_ = true;
    bool found_ = true;
    QString status_;
    FieldList stored_;
};

} // namespace tollivar::ui

// The entry dialog opened from the list.
class passwordpopup : public tollivar::ui::EntryPopup {
    Q_OBJECT
public:
    using EntryPopup::EntryPopup;
};

// The entry dialog opened by a search.
class search_popup : public tollivar::ui::EntryPopup {
    Q_OBJECT
public:
    using EntryPopup::EntryPopup;
};
