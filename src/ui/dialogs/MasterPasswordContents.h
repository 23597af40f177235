#pragma once

#include "ui/frame/Content.h"

#include <QString>

namespace tollivar::ui {
class Dialog;
}

// "Change Master Password": the current master password, the new one and its confirmation.
// A refusal is said in the dialog, which stays open; a change closes it and says what it
// means for the backup set. The user stays signed in, under the new key.
class Change_Master_Password : public tollivar::ui::RefusalContent {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* current MEMBER current_)
    Q_PROPERTY(QQuickItem* p1 MEMBER p1_)
    Q_PROPERTY(QQuickItem* p2 MEMBER p2_)
    // The signed-in user name: the strength hint counts it as a word an attacker tries first.
    Q_PROPERTY(QString user READ user NOTIFY userChanged)
public:
    using RefusalContent::RefusalContent;

    QString user() const { return user_; }
    void setUser(const QString& user);

    Q_INVOKABLE void change();
    void wipeSecrets() override;

    // Opens the dialog for the signed-in user.
    static tollivar::ui::Dialog* open(Screen_Manager& manager);

signals:
    void userChanged();

private:
    QQuickItem* current_ = nullptr;
    QQuickItem* p1_ = nullptr;
    QQuickItem* p2_ = nullptr;
    QString user_;
};

// Asked when a restore finds the backup set sealed under an earlier master password: that
// password restores it. A wrong one is said in the prompt; Close restores nothing.
class Backup_Password : public tollivar::ui::RefusalContent {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* p MEMBER p_)
public:
    using RefusalContent::RefusalContent;

    Q_INVOKABLE void restore();
    void wipeSecrets() override;

    static tollivar::ui::Dialog* open(Screen_Manager& manager);

private:
    QQuickItem* p_ = nullptr;
};
