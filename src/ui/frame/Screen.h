#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class Screen_Manager;

namespace tollivar::ui {

// A named page of the screen manager; the layout file gives each its name and its widgets.
class Screen : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The screen manager, as an item.
    Q_PROPERTY(QQuickItem* manager READ managerItem NOTIFY managerChanged)
    // The input that has the keyboard when the screen is entered.
    Q_PROPERTY(QQuickItem* firstInput MEMBER firstInput_)
public:
    explicit Screen(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    // The screen manager whose page the screen is; null outside one.
    Screen_Manager* manager() const;
    // The manager, for handlers that cannot go on without it; throws LayoutError.
    Screen_Manager& requireManager() const;

    // Runs each time the screen becomes current, also at start for the first screen.
    virtual void on_enter() {}

    // Gives the keyboard to the first input. The manager calls it when no dialog has it.
    void focusFirstInput();
    // The controls Tab visits, in reading order: by default the order the layout file gives
    // them.
    virtual QList<QQuickItem*> tabStops() const;
    void setFirstInput(QQuickItem* input) { firstInput_ = input; }

signals:
    void nameChanged();
    void managerChanged();

private:
    // The manager says when a screen becomes one of its pages, and when it stops being one.
    friend class ::Screen_Manager;
    void setManager(Screen_Manager* manager, QQuickItem* item);
    QQuickItem* managerItem() const { return managerItem_; }

    QString name_;
    QQuickItem* firstInput_ = nullptr;
    Screen_Manager* manager_ = nullptr;
    QPointer<QQuickItem> managerItem_; // the manager itself: manager_ goes with it
};

} // namespace tollivar::ui
