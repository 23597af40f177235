#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QString>

#include <functional>

class Screen_Manager;

namespace tollivar::ui {

class Content;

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
    // Opens a dialog around content, which it owns from now on: whatever closes the dialog
    // deletes both soon after its dismissal handlers ran. Throws LayoutError.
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
    const DialogLook& look() const { return look_; }
    Content* content() const { return content_; }
    QObject* frame() const { return frame_; }

signals:
    void dismissed();

private slots:
    void frameClosed();

private:
    Dialog(Screen_Manager& manager, Content* content, DialogLook look);
    void build();

    QPointer<Screen_Manager> manager_;
    Content* content_;
    DialogLook look_;
    QObject* frame_ = nullptr;
    bool open_ = false;
    QPointer<QQuickItem> returnFocus_;
};

} // namespace tollivar::ui
