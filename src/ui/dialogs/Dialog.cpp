/*
 * Shows a content item inside a QML frame and looks after both until the frame closes. open()
 * records the focus, build() creates the frame, and the manager is told before the frame opens.
 * However the frame comes to close, its closed signal leads to frameClosed(), which tells the
 * manager, moves the focus, emits dismissed and schedules deletion. The open_ flag makes sure that
 * this ending runs once.
 */
#include "ui/dialogs/Dialog.h"

#include "ui/dialogs/Content.h"
#include "ui/screens/Screen.h"
#include "ui/shell/Guard.h"
#include "ui/shell/Screen_Manager.h"
#include "ui/widgets/Widgets.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace tollivar::ui {

Dialog::Dialog(Screen_Manager& manager, Content* content, DialogLook look)
    : QObject(&manager), manager_(&manager), content_(content), look_(std::move(look)) {
    // From here the content is deleted together with the dialog.
    content_->setParent(this);
}

Dialog::~Dialog() {
    // A frame deleted while open closes itself; that is no dismissal.
    if (frame_ != nullptr) {
        frame_->disconnect(this);
    }
    // Only true when the dialog is destroyed without having been closed; frameClosed() clears
    // open_ before telling the manager, so it is not told twice.
    if (open_ && manager_) {
        manager_->closed(this);
    }
}

// Takes ownership of the content at once, even when it throws: without a manager it is deleted
// here, and if build() fails the unique_ptr deletes the dialog and the content with it. Callers
// must not touch the content after an exception.
Dialog* Dialog::open(Content* content, const DialogLook& look) {
    Screen_Manager* manager = content->manager();
    if (manager == nullptr) {
        delete content;
        throw LayoutError("A dialog content was made outside the screen manager.");
    }
    std::unique_ptr<Dialog> dialog(new Dialog(*manager, content, look));
    if (QQuickWindow* window = manager->window()) {
        // Read before the frame opens, because opening can move the focus.
        dialog->returnFocus_ = window->activeFocusItem();
    }
    dialog->build();
    Dialog* opened = dialog.release();
    manager->opened(opened);
    QMetaObject::invokeMethod(opened->frame_, "open");
    return opened;
}

void Dialog::build() {
    QQmlComponent& component = manager_->dialogFrame();
    QQmlContext* layoutContext = qmlContext(manager_.data());
    // beginCreate leaves the frame unfinished, so the properties below are set before its
    // completion handlers run; completeCreate must follow on the same component.
    frame_ = component.beginCreate(qmlEngine(manager_.data())->rootContext());
    if (frame_ == nullptr) {
        throw LayoutError("A dialog frame could not be made: " +
                          component.errorString().toStdString());
    }
    frame_->setParent(this);
    // Frame and content belong to this dialog through their QObject parents, so the QML garbage
    // collector must leave them alone.
    QQmlEngine::setObjectOwnership(frame_, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(content_, QQmlEngine::CppOwnership);
    // Images are named relative to the layout file, which sits in the working folder.
    const QUrl background = layoutContext != nullptr
                                ? layoutContext->resolvedUrl(QUrl(look_.background))
                                : QUrl::fromLocalFile(look_.background);
    frame_->setProperty("parent", QVariant::fromValue<QQuickItem*>(manager_.data()));
    frame_->setProperty("width", look_.size.width());
    frame_->setProperty("height", look_.size.height());
    frame_->setProperty("title", look_.title);
    frame_->setProperty(
        "titleAlignment",
        static_cast<int>(look_.align == TitleAlign::Centre ? Qt::AlignHCenter : Qt::AlignLeft));
    frame_->setProperty("separator", look_.separator);
    frame_->setProperty("autoDismiss", look_.autoDismiss);
    frame_->setProperty("backgroundSource", background);
    frame_->setProperty("body", QVariant::fromValue<QQuickItem*>(content_));
    // Newer dialogs stack above older ones.
    frame_->setProperty("z", static_cast<double>(manager_->openDialogs().size() + 1));
    component.completeCreate();
    // The frame's type is defined in QML, so its signal can only be connected by name, and
    // frameClosed() has to be a slot.
    connect(frame_, SIGNAL(closed()), this, SLOT(frameClosed()));
    // Set last: if anything above throws, the destructor does not report a closing to a manager
    // that never heard of the opening.
    open_ = true;
}

void Dialog::connectClose() {
    onPress(content_->closeButton(), this, [this] { dismiss(); });
}

// The action runs after the focus has been moved and the manager told. If the context is destroyed
// first, Qt drops the connection and the action never runs.
void Dialog::onDismiss(QObject* context, std::function<void()> action) {
    connect(this, &Dialog::dismissed, context,
            [where = QPointer<QObject>(context), action = std::move(action)] {
                guarded(where.data(), action);
            });
}

// Only asks the frame to close; the rest happens in frameClosed() when the frame reports back.
// Once closed, further calls do nothing.
void Dialog::dismiss() {
    if (open_) {
        QMetaObject::invokeMethod(frame_, "close");
    }
}

void Dialog::frameClosed() {
    if (!open_) {
        return;
    }
    open_ = false;
    if (manager_) {
        // Told before dismissed is emitted, so an action that opens another dialog finds this one
        // already reported as closed.
        manager_->closed(this);
    }
    // The focus goes back to the item that had it, or to the current screen's first input if that
    // item is missing or hidden.
    if (returnFocus_ && returnFocus_->isVisible()) {
        returnFocus_->forceActiveFocus(Qt::PopupFocusReason);
    } else if (manager_ && manager_->currentScreen() != nullptr) {
        manager_->currentScreen()->focusFirstInput();
    }
    emit dismissed();
    // Deletion waits for the event loop because this runs inside a signal of the frame, which is a
    // child and would be destroyed while still emitting.
    deleteLater();
}

} // namespace tollivar::ui
