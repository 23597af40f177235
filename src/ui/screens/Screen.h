#pragma once

#include <QQuickItem>
#include <QString>

class Screen_Manager;

namespace tollivar::ui {

// A named page of the screen manager; the layout file gives each its name and its widgets.
class Screen : public QQuickItem {
    Q_OBJECT
    Q_MOC_INCLUDE("ui/shell/Screen_Manager.h")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(Screen_Manager* manager READ manager NOTIFY managerChanged)
    // The input that has the keyboard when the screen is entered.
    Q_PROPERTY(QQuickItem* firstInput MEMBER firstInput_)
public:
    explicit Screen(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    Screen_Manager* manager() const;
    // The manager, for handlers that cannot go on without it; throws LayoutError.
    Screen_Manager& requireManager() const;

    // Runs each time the screen becomes current, also at start for the first screen.
    virtual void on_enter() {}

    // Gives the keyboard to the first input, unless a dialog has it.
    void focusFirstInput();
    void setFirstInput(QQuickItem* input) { firstInput_ = input; }

signals:
    void nameChanged();
    void managerChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QString name_;
    QQuickItem* firstInput_ = nullptr;
};

} // namespace tollivar::ui
