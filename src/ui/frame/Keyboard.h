#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>

class QQuickWindow;

namespace tollivar::ui {

class Dialog;
class DialogStack;

// The keyboard of the whole window, in one place rather than dialog by dialog. It sees every
// key before the focused item does:
// - Tab and Shift+Tab move through the controls of the newest dialog, or of the current screen
//   when no dialog is open, in the order the layout file gives them, and wrap around; they
//   never reach an input, so that no text gains a tab;
// - Enter on a button presses it as Space does (a checkable one toggles); in a multi-line
//   input it types no line break but presses the dialog's default;
// - Escape closes the newest dialog as a click outside would, or presses its close button
//   where only that button closes it;
// - while a dialog is open the keyboard stays in the newest one, whatever took it away.
class Keyboard : public QObject {
    Q_OBJECT
public:
    // dialogs are the window's dialogs; screenStops gives the controls of the current screen,
    // in the order Tab walks them when no dialog is open.
    Keyboard(QObject* parent, DialogStack& dialogs,
             std::function<QList<QQuickItem*>()> screenStops);

    // Listens to the window the manager now lies in; null stops listening.
    void attach(QQuickWindow* window);

    // Moves the keyboard to the next (or previous) control of the newest dialog or the screen.
    void moveFocus(bool forward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The dialog that takes input: the newest one that is not closing.
    Dialog* topDialog() const;
    // The controls Tab walks: the newest dialog's, or the screen's.
    QList<QQuickItem*> stops() const;
    void focusChanged();
    // Sends a Space press and release to the focused button, which reacts to them alone.
    void pressAsSpace();

    DialogStack& dialogs_;
    std::function<QList<QQuickItem*>()> screenStops_;
    QPointer<QQuickWindow> window_;
    bool guarding_ = false;
};

} // namespace tollivar::ui
