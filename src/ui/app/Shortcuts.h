#pragma once

#include <QObject>

class QWindow;
class Screen_Manager;

namespace tollivar::ui {

class AutoLock;

// The window's own keys, seen before any screen or dialog, so that a modal dialog does not
// swallow them: Ctrl+L signs out as the Sign Out button does, from any screen or dialog;
// Ctrl+N starts a new entry, on the main screen or from the entry list, when no dialog is
// open. Signed out, both keys go on to the widgets as any other.
class Shortcuts : public QObject {
    Q_OBJECT
public:
    // Watches window's keys; the shell owns it.
    Shortcuts(QWindow& window, Screen_Manager& shell, AutoLock& lock);

    // The keyboard goes to the new entry's title, with what was typed there kept; from the
    // entry list, the main screen comes first, as "Go Back" brings it. False when it does
    // not apply: signed out, a dialog open, or another screen.
    bool newEntry();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow& window_;
    Screen_Manager& shell_;
    AutoLock& lock_;
};

} // namespace tollivar::ui
