/*
 * Switches between the screens that are its child items, builds dialog contents from the layout
 * file and tracks the open dialogs. Loading ends in componentComplete(), which picks the first
 * screen; start() then enters it, and setCurrent() makes each later switch. finishTransition() is
 * the one place that brings the screens to rest: only the current one visible and enabled, all at
 * full opacity. A failure message finds its way back here through managerOf(), which climbs from
 * the object the failure happened in.
 */
#include "ui/shell/Screen_Manager.h"

#include "ui/dialogs/ContentLayout.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/screens/Screen.h"
#include "ui/shell/Guard.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/Widgets.h"

#include <QDebug>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickWindow>

using tollivar::ui::Content;
using tollivar::ui::ContentLayout;
using tollivar::ui::Dialog;
using tollivar::ui::LayoutError;
using tollivar::ui::Screen;

namespace tollivar::ui {

// Starts with the object itself and climbs its QObject parents. A screen or content that knows its
// manager ends the climb early; one whose manager is still null is passed over and the climb goes
// on.
Screen_Manager* managerOf(const QObject* where) {
    for (const QObject* object = where; object != nullptr; object = object->parent()) {
        if (auto* manager = qobject_cast<const Screen_Manager*>(object)) {
            return const_cast<Screen_Manager*>(manager);
        }
        if (auto* screen = qobject_cast<const Screen*>(object); screen && screen->manager()) {
            return screen->manager();
        }
        if (auto* content = qobject_cast<const Content*>(object); content && content->manager()) {
            return content->manager();
        }
    }
    return nullptr;
}

} // namespace tollivar::ui

// A failure is told in a dialog of the window it happened in.
Screen_Manager::Screen_Manager(QQuickItem* parent) : QQuickItem(parent) {
    // The reporter is shared by the whole program, so this lambda captures nothing: it looks up
    // the manager for each failure and holds no pointer that could outlive one.
    tollivar::ui::setFailureReporter([](const QObject* where, const QString& message) {
        Screen_Manager* manager = tollivar::ui::managerOf(where);
        if (manager == nullptr) {
            qCritical().noquote() << message;
            return;
        }
        // Escaped so that brackets and ampersands in a failure text are not read as markup.
        tollivar::ui::openResultDialog(*manager, tollivar::ui::looks::SomethingWentWrong,
                                       tollivar::ui::markup::escape(message));
    });
}

Screen_Manager::~Screen_Manager() {
    // Dialogs still open go first: as the items die they would close, and reach back into a
    // manager that is half gone.
    for (Dialog* dialog : findChildren<Dialog*>(Qt::FindDirectChildrenOnly)) {
        // findChildren() returned a list of its own, so deleting a child does not disturb the
        // loop.
        delete dialog;
    }
}

Screen* Screen_Manager::currentScreen() const {
    return current_;
}

QString Screen_Manager::current() const {
    return current_ ? current_->name() : QString();
}

void Screen_Manager::setCurrent(const QString& name) {
    Screen* next = get_screen(name);
    if (next == nullptr) {
        qWarning().noquote() << "No screen is named" << name;
        return;
    }
    if (next == current_) {
        return;
    }
    // Must come before current_ changes: it ends a fade still running and settles the screens
    // around the old current one, so that the new fade starts from full opacity.
    finishTransition();
    Screen* previous = current_;
    current_ = next;
    next->setVisible(true);
    next->setEnabled(true);
    if (previous != nullptr) {
        // The screen that leaves takes no input while it fades.
        previous->setEnabled(false);
        // Without a duration or a visible window there is no fade, and the old screen is hidden at
        // once.
        if (transitionDuration_ > 0 && window() != nullptr && window()->isVisible()) {
            const int milliseconds = static_cast<int>(transitionDuration_ * 1000);
            auto* fade = new QParallelAnimationGroup(this);
            // The end value is 1.0 - from, so the old screen goes from 1 to 0 while the new one
            // goes from 0 to 1.
            for (auto [screen, from] : {std::pair{previous, 1.0}, std::pair{next, 0.0}}) {
                auto* animation = new QPropertyAnimation(screen, "opacity", fade);
                animation->setStartValue(from);
                animation->setEndValue(1.0 - from);
                animation->setDuration(milliseconds);
            }
            // The old screen stays visible, though transparent, until this hides it and resets its
            // opacity.
            connect(fade, &QAbstractAnimation::finished, this, &Screen_Manager::finishTransition);
            transition_ = fade;
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            previous->setVisible(false);
        }
    }
    emit currentChanged();
    // Runs after the switch is complete and announced, but does not wait for the fade; a failure
    // in on_enter() is reported and leaves the new screen current.
    tollivar::ui::guarded(next, [next] {
        next->on_enter();
        next->focusFirstInput();
    });
}

void Screen_Manager::finishTransition() {
    if (auto* running = qobject_cast<QAbstractAnimation*>(transition_.data())) {
        // Cleared before stop(), so that a call arriving here again meanwhile finds nothing left
        // to stop.
        transition_ = nullptr;
        running->stop();
    }
    // Applies to every screen, not just the two that were fading: a fade stopped halfway leaves
    // both partly transparent, and after loading this is what hides all but the first.
    for (Screen* screen : screens()) {
        screen->setVisible(screen == current_);
        screen->setEnabled(screen == current_);
        screen->setOpacity(1.0);
    }
}

void Screen_Manager::setTransitionDuration(double seconds) {
    if (seconds != transitionDuration_) {
        transitionDuration_ = seconds;
        emit transitionDurationChanged();
    }
}

// With two screens of the same name, the first in child order is found.
Screen* Screen_Manager::get_screen(const QString& name) const {
    for (Screen* screen : screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

// Looks at direct child items only and keeps their order, which decides the first screen.
QList<Screen*> Screen_Manager::screens() const {
    QList<Screen*> found;
    for (QQuickItem* child : childItems()) {
        if (auto* screen = qobject_cast<Screen*>(child)) {
            found.append(screen);
        }
    }
    return found;
}

void Screen_Manager::componentComplete() {
    QQuickItem::componentComplete();
    const QList<Screen*> all = screens();
    if (!all.isEmpty()) {
        current_ = all.front();
    }
    for (Screen* screen : all) {
        // geometryChange() reaches only the screens that exist when it is called, so they are all
        // given the size once more here.
        screen->setSize(size());
    }
    finishTransition();
}

void Screen_Manager::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    for (Screen* screen : screens()) {
        screen->setSize(newGeometry.size());
    }
}

void Screen_Manager::start() {
    if (current_) {
        Screen* first = current_;
        tollivar::ui::guarded(first, [first] {
            first->on_enter();
            first->focusFirstInput();
        });
    }
}

Content* Screen_Manager::createContent(const QMetaObject& type) {
    const QString name = QString::fromLatin1(type.className());
    ContentLayout* found = nullptr;
    for (auto* layout : findChildren<ContentLayout*>(Qt::FindDirectChildrenOnly)) {
        // The search does not stop at a match, so of several layouts with this name the last is
        // used.
        if (layout->name() == name) {
            found = layout;
        }
    }
    if (found == nullptr || found->layout() == nullptr) {
        throw LayoutError("The layout file does not lay out " + name.toStdString() + ".");
    }
    QQmlComponent& component = *found->layout();
    // Created in two halves so that the manager can be set in between. The context is the one the
    // component was declared in, so the layout can still refer to names of its surroundings.
    QObject* object = component.beginCreate(component.creationContext());
    if (object == nullptr) {
        throw LayoutError("The layout of " + name.toStdString() +
                          " failed: " + component.errorString().toStdString());
    }
    auto* content = qobject_cast<Content*>(object);
    if (content != nullptr) {
        // Known before the layout's own handlers run.
        content->setManager(this);
    }
    component.completeCreate();
    // Keeps the QML garbage collector from deleting the object; from here on C++ code has to.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    // The check against type is what makes the static_cast in create() valid. An object of another
    // class is deleted before the throw, so it does not leak.
    if (content == nullptr || !object->metaObject()->inherits(&type)) {
        delete object;
        throw LayoutError("The layout given for " + name.toStdString() + " is not one.");
    }
    return content;
}

QQmlComponent& Screen_Manager::dialogFrame() {
    // Loaded at the first dialog and kept for later ones. After an error the component is dropped,
    // so the next call tries again; its error text is copied first, as it goes with the component.
    if (!dialogFrame_) {
        dialogFrame_ = std::make_unique<QQmlComponent>(
            qmlEngine(this), QUrl(QStringLiteral("qrc:/tollivar/DialogFrame.qml")));
        if (dialogFrame_->isError()) {
            const std::string errors = dialogFrame_->errorString().toStdString();
            dialogFrame_.reset();
            throw LayoutError("The dialog frame did not load: " + errors);
        }
    }
    return *dialogFrame_;
}

QList<Dialog*> Screen_Manager::openDialogs() const {
    QList<Dialog*> open;
    for (const QPointer<Dialog>& dialog : dialogs_) {
        // A dialog destroyed without a call to closed() leaves a null pointer in the list, which
        // is skipped.
        if (dialog) {
            open.append(dialog.data());
        }
    }
    return open;
}

Dialog* Screen_Manager::topDialog() const {
    const QList<Dialog*> open = openDialogs();
    return open.isEmpty() ? nullptr : open.back();
}

void Screen_Manager::opened(Dialog* dialog) {
    // Appending keeps the newest dialog last, which topDialog() relies on.
    dialogs_.append(dialog);
}

void Screen_Manager::closed(Dialog* dialog) {
    dialogs_.removeAll(dialog);
}
