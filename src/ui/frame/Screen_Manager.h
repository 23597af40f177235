#pragma once

#include "ui/frame/Clock.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Keyboard.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace tollivar::ui {
class Content;
class Screen;
} // namespace tollivar::ui

class Screen_Manager;

namespace tollivar::ui {
// The screen manager that where belongs to, through its parents; null when there is none.
Screen_Manager* managerOf(const QObject* where);
} // namespace tollivar::ui

// The root of the layout file: the screens, first the sign-in screen, and the layouts of the
// dialog contents. Besides switching screens it keeps what every screen shares: the clock of
// the one-shot timers and the stack of open dialogs.
class Screen_Manager : public QQuickItem {
    Q_OBJECT
    Q_MOC_INCLUDE("ui/frame/Screen.h")
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY currentChanged)
    // The fade between screens, in seconds; 0 switches at once.
    Q_PROPERTY(double transitionDuration READ transitionDuration WRITE setTransitionDuration NOTIFY
                   transitionDurationChanged)
public:
    explicit Screen_Manager(QQuickItem* parent = nullptr);
    ~Screen_Manager() override;

    QString current() const;
    void setCurrent(const QString& name);
    double transitionDuration() const { return transitionDuration_; }
    void setTransitionDuration(double seconds);

    Q_INVOKABLE tollivar::ui::Screen* get_screen(const QString& name) const;
    tollivar::ui::Screen* currentScreen() const;
    QList<tollivar::ui::Screen*> screens() const;

    // Enters the first screen; the application calls it once the window shows.
    void start();

    // A new content object of class T, laid out as the layout file says.
    template <class T>
    T* create() {
        return static_cast<T*>(createContent(T::staticMetaObject));
    }
    // The same for a class named by its meta-object, as the catalogue of dialogs names them.
    tollivar::ui::Content* createContent(const QMetaObject& type);

    tollivar::ui::Clock& clock() { return clock_; }

    // The open dialogs, the newest last; only the newest takes input.
    QList<tollivar::ui::Dialog*> openDialogs() const { return dialogs_.open(); }
    tollivar::ui::Dialog* topDialog() const { return dialogs_.top(); }

signals:
    void currentChanged();
    void transitionDurationChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // Tells each screen when it becomes a page of this manager, and when it stops; takes the
    // keyboard of the window it is shown in.
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void finishTransition();
    // The screen's first input takes the keyboard, unless a dialog has it.
    void focusUnlessDialog(tollivar::ui::Screen* screen);

    QPointer<tollivar::ui::Screen> current_;
    double transitionDuration_ = 0.0;
    QPointer<QObject> transition_;
    tollivar::ui::Clock clock_;
    tollivar::ui::DialogStack dialogs_;
    tollivar::ui::Keyboard* keyboard_; // a child: Tab, Enter and Escape for every screen and dialog
};
