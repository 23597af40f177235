/*
 * Switches between the screens that are child items of one root item, fades from one to the next,
 * and builds dialog contents from their layouts. itemChange gives each child screen its manager,
 * componentComplete makes the first screen current without entering it, start enters it, and
 * setCurrent enters later ones. The visible, enabled and opacity states all follow from current_:
 * finishTransition resets every screen to match it. A switch therefore settles the last fade
 * before current_ changes.
 */
#include "ui/frame/Screen_Manager.h"

#include "ui/frame/Content.h"
#include "ui/frame/ContentLayout.h"
#include "ui/frame/Guard.h"
#include "ui/frame/Screen.h"
#include "ui/widgets/Widgets.h"

#include <QDebug>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

using tollivar::ui::Content;
using tollivar::ui::ContentLayout;
using tollivar::ui::Dialog;
using tollivar::ui::LayoutError;
using tollivar::ui::Screen;

namespace tollivar::ui {

// Climbs the QObject parents, not the visual ones. A screen or content that already knows its
// manager ends the climb early; one that has none yet is passed over and the climb goes on.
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

// Both callbacks read current_ when they are called, not now, and test it because it stays null
// until componentComplete finds a screen.
Screen_Manager::Screen_Manager(QQuickItem* parent)
    : QQuickItem(parent), dialogs_(*this,
                                   [this] {
                                       if (current_) {
                                           focusUnlessDialog(current_);
                                       }
                                   }),
      keyboard_(new tollivar::ui::Keyboard(this, dialogs_, [this] {
          return current_ ? current_->tabStops() : QList<QQuickItem*>();
      })) {}

Screen_Manager::~Screen_Manager() {
    // keyboard_ is a child, deleted by the base class only after the member dialogs_ is gone, so
    // it lets go of the window while the stack it was given still exists.
    keyboard_->attach(nullptr);
    // Dialogs still open go first: as the items die they would close, and reach back into a
    // manager that is half gone.
    for (Dialog* dialog : findChildren<Dialog*>(Qt::FindDirectChildrenOnly)) {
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
    // Settles an unfinished fade while current_ is still its target: with A fading to B and C
    // asked for, A is hidden and B made opaque before B starts to fade to C.
    finishTransition();
    Screen* previous = current_;
    current_ = next;
    next->setVisible(true);
    next->setEnabled(true);
    if (previous != nullptr) {
        // The screen that leaves takes no input while it fades.
        previous->setEnabled(false);
        // Without a visible window, or with a duration of 0, the old screen is hidden at once. A
        // duration of 0.25 becomes 250 milliseconds.
        if (transitionDuration_ > 0 && window() != nullptr && window()->isVisible()) {
            const int milliseconds = static_cast<int>(transitionDuration_ * 1000);
            auto* fade = new QParallelAnimationGroup(this);
            // The leaving screen runs from 1.0 to 0.0 and the entering one from 0.0 to 1.0, at the
            // same time.
            for (auto [screen, from] : {std::pair{previous, 1.0}, std::pair{next, 0.0}}) {
                auto* animation = new QPropertyAnimation(screen, "opacity", fade);
                animation->setStartValue(from);
                animation->setEndValue(1.0 - from);
                animation->setDuration(milliseconds);
            }
            connect(fade, &QAbstractAnimation::finished, this, &Screen_Manager::finishTransition);
            transition_ = fade;
            // The group deletes itself when it stops, and its two animations go with it;
            // transition_ is a QPointer, so it does not dangle.
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            previous->setVisible(false);
        }
    }
    emit currentChanged();
    // on_enter comes first because it may choose the first input or open a dialog, and the focus
    // step depends on both.
    tollivar::ui::guarded(next, [this, next] {
        next->on_enter();
        focusUnlessDialog(next);
    });
}

void Screen_Manager::finishTransition() {
    if (auto* running = qobject_cast<QAbstractAnimation*>(transition_.data())) {
        // Cleared before stop(), so a nested call through the finished signal finds no animation
        // left to stop.
        transition_ = nullptr;
        running->stop();
    }
    for (Screen* screen : screens()) {
        screen->setVisible(screen == current_);
        screen->setEnabled(screen == current_);
        // A fade stopped halfway leaves both screens partly transparent, so the opacity is put
        // back for whichever is shown next.
        screen->setOpacity(1.0);
    }
}

void Screen_Manager::focusUnlessDialog(Screen* screen) {
    if (topDialog() == nullptr) {
        screen->focusFirstInput();
    }
}

// A fade already running keeps the duration it started with.
void Screen_Manager::setTransitionDuration(double seconds) {
    if (seconds != transitionDuration_) {
        transitionDuration_ = seconds;
        emit transitionDurationChanged();
    }
}

// Where two screens share a name, the first in child order is found.
Screen* Screen_Manager::get_screen(const QString& name) const {
    for (Screen* screen : screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

QList<Screen*> Screen_Manager::screens() const {
    QList<Screen*> found;
    for (QQuickItem* child : childItems()) {
        if (auto* screen = qobject_cast<Screen*>(child)) {
            found.append(screen);
        }
    }
    return found;
}

// Runs once the children from the layout file exist. The first screen replaces whatever was
// current before; on_enter is left to start().
void Screen_Manager::componentComplete() {
    QQuickItem::componentComplete();
    const QList<Screen*> all = screens();
    if (!all.isEmpty()) {
        current_ = all.front();
    }
    for (Screen* screen : all) {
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

void Screen_Manager::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        keyboard_->attach(value.window);
        return;
    }
    // The value is a union, so value.item may be read only after the change is known to concern a
    // child.
    if (change != ItemChildAddedChange && change != ItemChildRemovedChange) {
        return;
    }
    if (auto* screen = qobject_cast<Screen*>(value.item)) {
        const bool added = change == ItemChildAddedChange;
        screen->setManager(added ? this : nullptr, added ? this : nullptr);
    }
}

void Screen_Manager::start() {
    if (current_) {
        Screen* first = current_;
        tollivar::ui::guarded(first, [this, first] {
            first->on_enter();
            focusUnlessDialog(first);
        });
    }
}

// Matches a layout by the full class name of the meta-object, builds the object in two steps and
// hands it to the caller, or throws LayoutError.
Content* Screen_Manager::createContent(const QMetaObject& type) {
    const QString name = QString::fromLatin1(type.className());
    ContentLayout* found = nullptr;
    for (auto* layout : findChildren<ContentLayout*>(Qt::FindDirectChildrenOnly)) {
        if (layout->name() == name) {
            // The search does not stop here, so the last of several layouts with the same name is
            // used.
            found = layout;
        }
    }
    if (found == nullptr || found->layout() == nullptr) {
        throw LayoutError("The layout file does not lay out " + name.toStdString() + ".");
    }
    QQmlComponent& component = *found->layout();
    QObject* object = component.beginCreate(component.creationContext());
    if (object == nullptr) {
        throw LayoutError("The layout of " + name.toStdString() +
                          " failed: " + component.errorString().toStdString());
    }
    auto* content = qobject_cast<Content*>(object);
    if (content != nullptr) {
        // Known before the layout's own handlers run.
        content->manager_ = this;
        content->dialogStack_ = &dialogs_;
        content->managerAlive_ = this;
    }
    component.completeCreate();
    // The caller owns the result; without this the QML engine's garbage collector could claim it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    // This check is what makes the static_cast in create() valid.
    if (content == nullptr || !object->metaObject()->inherits(&type)) {
        delete object;
        throw LayoutError("The layout given for " + name.toStdString() + " is not one.");
    }
    return content;
}
