#pragma once

#include "entries/Entry.h"
#include "ui/screens/EntryListModel.h"
#include "ui/screens/SignedInScreen.h"

#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <string>

namespace tollivar::ui {
class Dialog;
struct DialogLook;
class EntryPopup;
} // namespace tollivar::ui

// The entry list screen, "PassDisp": the search bar, "Go Back" and, from the first rebuild
// on, the list of the vault's entries beside them, with its filter. It builds these widgets
// itself; the layout file adds the buttons of sharing, import and backup.
class Password_Screen : public tollivar::ui::SignedInScreen {
    Q_OBJECT
public:
    // What the list panel shows, as the panel's vaultState.
    enum class VaultState { Entries = 0, EmptyVault = 1, NoVault = 2 };

    explicit Password_Screen(QQuickItem* parent = nullptr);

    // Rebuilds the list panel from the vault; arguments are ignored.
    Q_INVOKABLE void showlist(const QVariant& ignored = {});
    Q_INVOKABLE void searchresult(QQuickItem* button);
    Q_INVOKABLE void screenswitch(QQuickItem* button);
    Q_INVOKABLE void clear();
    // Opens the backup dialog; the list is rebuilt whenever it closes.
    Q_INVOKABLE void Backup();
    // Merges the backup's entries file into the vault, says what came in, and rebuilds the list.
    Q_INVOKABLE void Merge_From_Backup();
    // Opens "Change Master Password"; the user stays signed in, under the new key.
    Q_INVOKABLE void Change_Master_Password();
    // Opens the entry at a stored position (a narrowed list's row is not one).
    Q_INVOKABLE void poppassword(int row);
    // Shows the list by title (A to Z) or in stored order, remembered on this computer.
    Q_INVOKABLE void setSortByTitle(bool byTitle);
    // Narrows the list to the entries whose title or user name holds text.
    Q_INVOKABLE void setFilter(const QString& text);
    // Gives the keyboard to the filter.
    Q_INVOKABLE void focusFilter();
    // Copies the user name (field 1) or the password (field 2) of the list's current row;
    // nothing while a dialog is open over the list.
    Q_INVOKABLE void copyCurrent(int field);
    // Copies the one-time code of the current row; says so when its notes hold no secret, or
    // one that cannot be read. Nothing while a dialog is open over the list.
    Q_INVOKABLE void copyCurrentCode();
    // Whether a line of the current row's notes holds a TOTP secret, readable or not.
    Q_INVOKABLE bool currentHasCode() const;
    // Opens the current row's entry with its fields ready to edit.
    Q_INVOKABLE void editCurrent();
    // Asks "Delete Confirmation" for the current row, then deletes it as the entry dialog's
    // Delete does. Nothing while a dialog is open over the list.
    Q_INVOKABLE void deleteCurrent();
    // Whether a dialog is open, which keyboard shortcuts of the screens leave alone.
    Q_INVOKABLE bool underDialog() const;
    // The stored position of the list's current row, or -1.
    int currentStoredRow() const;
    // Rebuilds the list and opens "Password Health" over the same reading of the vault, so
    // that an entry chosen there is the one at that row of the list.
    Q_INVOKABLE void Password_Health();
    // The browsers allowed to ask for logins and the entries allowed to fill sites.
    Q_INVOKABLE void Browser_Connections();

    void DismissAndTriggerCancel(tollivar::ui::Dialog* entryDialog);
    // The content keeps the entry as stored: as the dialog opened with it, then as saved.
    void editflow(tollivar::ui::EntryPopup* content);
    void confirm2(tollivar::ui::EntryPopup* content, tollivar::ui::Dialog* confirmation);
    void DeleteAndRefresh(tollivar::ui::EntryPopup* content, tollivar::ui::Dialog* entryDialog);
    void confirm1(tollivar::ui::EntryPopup* content, tollivar::ui::Dialog* entryDialog,
                  tollivar::ui::Dialog* confirmation);
    // Deletes the entry with exactly these texts on the next frame, then rebuilds the list.
    void removeNextFrame(const tollivar::FieldList& texts);

    // Drops the list and the search text, at sign-out.
    void forget();

    QQuickItem* mainlayout() const { return mainlayout_; }
    QQuickItem* searchbar() const;
    QQuickItem* listPanel() const { return panel_; }
    QQuickItem* listView() const;
    const tollivar::ui::EntryListModel& entries() const { return model_; }

    // The left column top to bottom (the search bar, the layout's buttons, "Go Back"), then
    // the list: the order they are read in, not the order they are made in.
    QList<QQuickItem*> tabStops() const override;

protected:
    void componentComplete() override;

private:
    // showlist: false when the vault could not be read, which the user has been told.
    bool rebuildList();
    // Where the list stood before a rebuild, to stand there again after it.
    struct Place {
        int storedRow = -1;
        std::string title;
        std::string userName;
        double contentY = 0;
        QString focused; // the panel's widget that had the keyboard
    };
    Place place() const;
    void restore(const Place& place);
    void openEntry(tollivar::ui::EntryPopup* content, const tollivar::FieldList& entry,
                   const tollivar::ui::DialogLook& look);
    QUrl imageBase() const;
    // Watches the entries file, which a replace takes out of the watch, so that a change made
    // elsewhere rebuilds the list.
    void watchEntries();
    void entriesChangedElsewhere();

    QPointer<QQuickItem> mainlayout_;
    QPointer<QQuickItem> panel_;
    tollivar::ui::EntryListModel model_;
    QFileSystemWatcher watcher_;
    // One rebuild for a burst of writes: a change is a rename or several appends.
    QTimer changesQuiet_;
};
