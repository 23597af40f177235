#pragma once

#include "ui/dialogs/Content.h"
#include "ui/shell/Clock.h"

#include <QList>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QString>

#include <exception>
#include <memory>

namespace tollivar::ui {
class ContentLayout;
class Dialog;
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
    Q_MOC_INCLUDE("ui/screens/Screen.h")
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
    QList<tollivar::ui::Dialog*> openDialogs() const;
    tollivar::ui::Dialog* topDialog() const;

signals:
    void currentChanged();
    void transitionDurationChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    friend class tollivar::ui::Dialog;

    QQmlComponent& dialogFrame();
    void opened(tollivar::ui::Dialog* dialog);
    void closed(tollivar::ui::Dialog* dialog);
    void finishTransition();

    QPointer<tollivar::ui::Screen> current_;
    double transitionDuration_ = 0.0;
    QPointer<QObject> transition_;
    tollivar::ui::Clock clock_;
    std::unique_ptr<QQmlComponent> dialogFrame_;
    QList<QPointer<tollivar::ui::Dialog>> dialogs_;
};
