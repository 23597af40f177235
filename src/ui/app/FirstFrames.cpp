#include "ui/app/FirstFrames.h"

#include "ui/frame/Screen_Manager.h"

#include <QQuickWindow>

namespace tollivar::ui {

FirstFrames::FirstFrames(QQuickWindow& window, Screen_Manager& root,
                         std::function<void(const QString& screen)> shown)
    : QObject(&root), root_(root), shown_(std::move(shown)), waiting_(root.current()) {
    connect(&root, &Screen_Manager::currentChanged, this, [this] { waiting_ = root_.current(); });
    // The render loop may swap on its own thread; the screen is read on this one.
    connect(&window, &QQuickWindow::frameSwapped, this, &FirstFrames::frameShown,
            Qt::QueuedConnection);
}

void FirstFrames::frameShown() {
    if (!waiting_.isEmpty()) {
        shown_(std::exchange(waiting_, QString()));
    }
}

} // namespace tollivar::ui
