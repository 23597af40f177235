#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QQmlComponent;

namespace tollivar::ui {

class Content;
class DialogStack;

enum class TitleAlign { Left, Centre };

// What one dialog looks like and how it closes.
struct DialogLook {
    QString title; // empty: no title
    TitleAlign align = TitleAlign::Left;
    QSize size;              // fixed, whatever the background image or the window
    QString background;      // under the working folder, stretched over the whole dialog
    bool autoDismiss = true; // a click outside closes it
    bool separator = true;   // the accent line under the title
};

// Every dialog of the program: a fresh content in a fixed-size frame, centred on the window
// and modal over the screen and every dialog opened before it.
class Dialog : public QObject {
    Q_OBJECT
public:
    // Opens a dialog around content, which it owns from now on, over the dialogs of the
    // content's screen manager: whatever closes the dialog deletes both soon after its
    // dismissal handlers ran. Throws LayoutError.
    static Dialog* open(Content* content, const DialogLook& look);
    ~Dialog() override;

    // The content's `close` button closes the dialog.
    void connectClose();
    // Runs action once the dialog has closed, by a button or a click outside alike.
    void onDismiss(QObject* context, std::function<void()> action);
    // Closes the dialog; nothing when it is closed already.
    Q_INVOKABLE void dismiss();
    // Where the keyboard goes when the dialog closes: the input at fault after an error. By
    // default, back to what had it when the dialog opened.
    void returnFocusTo(QQuickItem* item) { returnFocus_ = item; }

    bool isOpen() const { return open_; }
    // Closing: it no longer takes input, though its closing has not finished.
    bool isClosing() const { return closing_; }
    // The item the frame draws in; every control of the dialog lies inside it.
    QQuickItem* popupItem() const;
    // Whether item lies in the dialog's frame.
    bool holds(const QQuickItem* item) const;
    // Gives the keyboard to the dialog: to preferred when it lies inside, else to what last had
    // it there, else to the first input or the default button, else to the first control.
    void takeFocus(QQuickItem* preferred = nullptr);
    // Remembers the control of the dialog that has the keyboard, for when it comes back.
    void focusedInside(QQuickItem* item);
    const DialogLook& look() const { return look_; }
    Content* content() const { return content_; }
    QObject* frame() const { return frame_; }

signals:
    void dismissed();

private slots:
    void frameOpened();
    void frameClosing();
    void frameClosed();

private:
    Dialog(DialogStack& stack, Content* content, DialogLook look);
    void build();

    DialogStack& stack_;
    Content* content_;
    DialogLook look_;
    QObject* frame_ = nullptr;
    bool open_ = false;
    bool closing_ = false;
    QPointer<QQuickItem> returnFocus_;
    QPointer<QQuickItem> lastFocus_;
};

// The dialogs open over one item, the screen manager, which owns them: the newest last, and
// only the newest takes input.
class DialogStack {
public:
    // refocus gives the keyboard back when a dialog closes and what had it before is gone.
    DialogStack(QQuickItem& host, std::function<void()> refocus);
    ~DialogStack();
    DialogStack(const DialogStack&) = delete;
    DialogStack& operator=(const DialogStack&) = delete;

    QQuickItem& host() const { return host_; }
    QList<Dialog*> open() const;
    Dialog* top() const;
    // The newest dialog that is not closing: the one that takes input.
    Dialog* takingInput() const;

private:
    friend class Dialog;

    // The frame every dialog is drawn in, loaded at the first opening. Throws LayoutError.
    QQmlComponent& frame();

    QQuickItem& host_;
    std::function<void()> refocus_;
    std::unique_ptr<QQmlComponent> frame_;
    QList<QPointer<Dialog>> dialogs_;
};

} // namespace tollivar::ui
