#pragma once

#include "entries/Entry.h"
#include "entries/Totp.h"
#include "modules/Password_Read_Write.h"
#include "ui/frame/Clock.h"
#include "ui/frame/Content.h"

#include <QPointer>
#include <QQuickWindow>

#include <cstdint>
#include <optional>

namespace tollivar::ui {

// A code as shown: its digits in two groups, "123 456", "123 4567", "1234 5678".
QString groupedCode(const std::string& digits);
// Copies the code of the period now, named "One-time code"; the clipboard is cleared when
// its period ends if that comes before the set lifetime.
void copyOneTimeCode(const totp::Secret& secret);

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
    // While masked and viewing, the line of the notes that holds a TOTP secret shows as
    // "TOTP: ••••••", as the password shows as dots; Show and Edit show it.
    Q_PROPERTY(bool mask MEMBER mask_ NOTIFY maskChanged)
    // False for the result of a search that found nothing: its fields hold the message.
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)
    // What the last save did, in a word for the user.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // Notes too long to lay out at once are shown in part, and kept as stored by a save.
    Q_PROPERTY(bool notesCut READ notesCut NOTIFY notesCutChanged)
    // The one-time code of a secret in the notes as stored: whether a line holds one, the
    // code grouped and the seconds left of its period, or why the secret cannot be read.
    Q_PROPERTY(bool hasSecret READ hasSecret NOTIFY codeChanged)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY codeChanged)
    Q_PROPERTY(int period READ period NOTIFY codeChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY codeChanged)
public:
    explicit EntryPopup(QQuickItem* parent = nullptr);
    ~EntryPopup() override;

    Q_INVOKABLE void copytoclip1();
    Q_INVOKABLE void copytoclip2();
    // Ctrl+G and the button beside the password while editing: a fresh password of the
    // generator's options on this computer in the password input; nothing while viewing.
    Q_INVOKABLE void generatePassword();
    // Copies the current one-time code; nothing without a readable secret.
    Q_INVOKABLE void copyCode();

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
    bool notesCut() const { return notesCut_; }
    void setStatus(const QString& status);

    bool hasSecret() const { return hasSecret_; }
    QString code() const { return code_; }
    int secondsLeft() const { return secondsLeft_; }
    int period() const { return secret_ ? static_cast<int>(secret_->period) : 0; }
    QString codeError() const { return codeError_; }
    // Drops the secret and its code, as when the dialog closes.
    void forgetCode();

    // Releases edittoggle, then replaces the stored entry by the texts as they stand now:
    // Clash when another entry has the new title exactly, NotFound when the stored entry is
    // no longer in the vault. Once Edited, the texts saved are the stored entry.
    Password_Read_Write::EditOutcome editEntry();
    // Whether an entry with the stored entry's title is in the vault still: after NotFound,
    // it was changed elsewhere rather than deleted.
    bool stillTitled() const;
    // What typed fields are judged against before a save: the stored entry, its notes with the
    // one line break more that puts a TOTP secret on a line of its own.
    FieldList storableBaseline(const FieldList& typed) const;

    QQuickItem& deleteButton() const;
    QQuickItem& editButton() const;

    // Wipes the entry as stored and empties the four fields.
    void wipeSecrets() override;

    // The dialog's copy keys, while it is the newest dialog: Ctrl+B copies the user name,
    // Ctrl+C the password and Ctrl+T the one-time code, from any of its controls. Ctrl+C in an
    // input with a selection it can copy is left to the input. False when it does not apply.
    bool copyKey(int key, QQuickItem* focused);

protected:
    // Seen at the window, before the focused input: a read-only text area takes Ctrl+T
    // before any shortcut sees it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

signals:
    void viewingChanged();
    void maskChanged();
    void foundChanged();
    void statusChanged();
    void notesCutChanged();
    void codeChanged();

private:
    std::size_t secretLineBreaks(const FieldList& typed) const;
    // The notes as typed, also while their secret is masked.
    QString notesText() const;
    // Masks the notes' secret line or shows it again, as mask, viewing and found say.
    void maskNotes();
    // Shows the notes as they are, unmasked.
    void unmaskNotes();
    // Reads the secret of the notes as stored and shows its code.
    void readSecret();
    // Shows the code of now, then again at the start of the next second.
    void refreshCode();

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
    bool notesCut_ = false;
    FieldList stored_;
    bool notesMasked_ = false;
    QString unmaskedNotes_; // while masked: the notes as they are
    std::optional<totp::Secret> secret_;
    bool hasSecret_ = false;
    QString code_;
    int secondsLeft_ = 0;
    QString codeError_;
    std::uint64_t generation_ = 0; // a refresh of a secret since dropped does nothing
    Clock clock_;
    QPointer<QQuickWindow> window_; // whose keys the dialog watches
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
