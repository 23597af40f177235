#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>

class Screen_Manager;

namespace tollivar::ui {

class DialogStack;

// The content of a dialog. A new one, laid out by the layout file, for every opening.
class Content : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* close MEMBER close_)
    // The input that has the keyboard when the dialog opens; without one, the default button.
    Q_PROPERTY(QQuickItem* firstInput MEMBER firstInput_ NOTIFY firstInputChanged)
    // The button that Enter presses where no input or button takes it.
    Q_PROPERTY(QQuickItem* defaultButton MEMBER defaultButton_ NOTIFY defaultButtonChanged)
public:
    explicit Content(QQuickItem* parent = nullptr);

    // The screen manager that made the content; null once it is gone.
    Screen_Manager* manager() const;
    // The manager, for handlers that cannot go on without it; throws LayoutError.
    Screen_Manager& requireManager() const;
    // The manager's open dialogs, which the content's own dialog joins.
    DialogStack* dialogStack() const;

    // The button that the opener connects to closing the dialog.
    QQuickItem& closeButton() const;
    QQuickItem* firstInput() const { return firstInput_; }
    QQuickItem* defaultButton() const { return defaultButton_; }

    // Empties what the content holds of the signed-in user's texts. The sign-out calls it on
    // every dialog before closing it, since a closed dialog is deleted only later.
    virtual void wipeSecrets() {}

signals:
    void firstInputChanged();
    void defaultButtonChanged();

private:
    // The screen manager makes every content, and says where it belongs before the layout's
    // own handlers run.
    friend class ::Screen_Manager;

    QQuickItem* close_ = nullptr;
    QQuickItem* firstInput_ = nullptr;
    QQuickItem* defaultButton_ = nullptr;
    Screen_Manager* manager_ = nullptr;
    DialogStack* dialogStack_ = nullptr;
    QPointer<QObject> managerAlive_; // the manager itself: both pointers go with it
};

// A dialog content that tells why something was refused, in the rules' own sentence.
class RefusalContent : public Content {
    Q_OBJECT
    Q_PROPERTY(QString reason READ reason NOTIFY reasonChanged)
public:
    using Content::Content;

    QString reason() const { return reason_; }
    void setReason(const QString& reason);

signals:
    void reasonChanged();

private:
    QString reason_;
};

} // namespace tollivar::ui
