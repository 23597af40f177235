#include "ui/frame/Dialog.h"

#include "ui/frame/Content.h"
#include "ui/frame/Guard.h"
#include "ui/frame/TabOrder.h"
#include "ui/widgets/Widgets.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace tollivar::ui {

Dialog::Dialog(DialogStack& stack, Content* content, DialogLook look)
    : QObject(&stack.host()), stack_(stack), content_(content), look_(std::move(look)) {
    content_->setParent(this);
}

Dialog::~Dialog() {
    // A frame deleted while open closes itself; that is no dismissal.
    if (frame_ != nullptr) {
        frame_->disconnect(this);
    }
    // Still true only when the dialog is deleted without having closed, as by the manager's
    // destructor; otherwise frameClosed() has unlisted it already.
    if (open_) {
        stack_.dialogs_.removeAll(this);
    }
}

Dialog* Dialog::open(Content* content, const DialogLook& look) {
    DialogStack* stack = content->dialogStack();
    if (stack == nullptr) {
        delete content;
        throw LayoutError("A dialog content was made outside the screen manager.");
    }
    // From here the content is the dialog's child: if build() throws, the unique_ptr deletes both.
    std::unique_ptr<Dialog> dialog(new Dialog(*stack, content, look));
    if (QQuickWindow* window = stack->host().window()) {
        // Read before the frame opens, as the frame may take the keyboard.
        dialog->returnFocus_ = window->activeFocusItem();
    }
    dialog->build();
    Dialog* opened = dialog.release();
    stack->dialogs_.append(opened);
    QMetaObject::invokeMethod(opened->frame_, "open");
    return opened;
}

void Dialog::build() {
    QQuickItem& host = stack_.host();
    QQmlComponent& component = stack_.frame();
    QQmlContext* layoutContext = qmlContext(&host);
    frame_ = component.beginCreate(qmlEngine(&host)->rootContext());
    if (frame_ == nullptr) {
        throw LayoutError("A dialog frame could not be made: " +
                          component.errorString().toStdString());
    }
    frame_->setParent(this);
    QQmlEngine::setObjectOwnership(frame_, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(content_, QQmlEngine::CppOwnership);
    // Images are named relative to the layout file, which sits in the working folder.
    const QUrl background = layoutContext != nullptr
                                ? layoutContext->resolvedUrl(QUrl(look_.background))
                                : QUrl::fromLocalFile(look_.background);
    frame_->setProperty("parent", QVariant::fromValue<QQuickItem*>(&host));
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
    frame_->setProperty("z", static_cast<double>(stack_.open().size() + 1));
    component.completeCreate();
    connect(frame_, SIGNAL(opened()), this, SLOT(frameOpened()));
    connect(frame_, SIGNAL(aboutToHide()), this, SLOT(frameClosing()));
    connect(frame_, SIGNAL(closed()), this, SLOT(frameClosed()));
    open_ = true;
}

void Dialog::connectClose() {
    onPress(content_->closeButton(), this, [this] { dismiss(); });
}

void Dialog::onDismiss(QObject* context, std::function<void()> action) {
    connect(this, &Dialog::dismissed, context,
            [where = QPointer<QObject>(context), action = std::move(action)] {
                guarded(where.data(), action);
            });
}

void Dialog::dismiss() {
    // open_ is left as it is: frameClosed() clears it, so this way of closing ends like the
    // others.
    if (open_) {
        QMetaObject::invokeMethod(frame_, "close");
    }
}

QQuickItem* Dialog::popupItem() const {
    auto* content =
        frame_ != nullptr ? frame_->property("contentItem").value<QQuickItem*>() : nullptr;
    return content != nullptr ? content->parentItem() : nullptr;
}

bool Dialog::holds(const QQuickItem* item) const {
    QQuickItem* popup = popupItem();
    return item != nullptr && popup != nullptr && (item == popup || popup->isAncestorOf(item));
}

void Dialog::takeFocus(QQuickItem* preferred) {
    const auto usable = [this](QQuickItem* item) {
        return item != nullptr && holds(item) && item->isVisible() && item->isEnabled();
    };
    QQuickItem* target = nullptr;
    for (QQuickItem* candidate :
         {preferred, lastFocus_.data(), content_->firstInput(), content_->defaultButton()}) {
        if (usable(candidate)) {
            target = candidate;
            break;
        }
    }
    if (target == nullptr) {
        const QList<QQuickItem*> stops = tabStops(popupItem());
        target =
            !stops.isEmpty() ? stops.front() : frame_->property("contentItem").value<QQuickItem*>();
    }
    if (target != nullptr) {
        target->forceActiveFocus(Qt::PopupFocusReason);
    }
}

void Dialog::focusedInside(QQuickItem* item) {
    // The frame itself holds the keyboard only until a control takes it.
    if (item != popupItem() && item != frame_->property("contentItem").value<QQuickItem*>()) {
        lastFocus_ = item;
    }
}

void Dialog::frameOpened() {
    // A dialog opened from inside another's closing still comes out on top and keeps the
    // keyboard: what had it is not given it back (see frameClosed).
    if (open_ && !closing_ && stack_.takingInput() == this) {
        takeFocus();
    }
}

void Dialog::frameClosing() {
    closing_ = true;
}

void Dialog::frameClosed() {
    if (!open_) {
        return;
    }
    open_ = false;
    closing_ = true;
    stack_.dialogs_.removeAll(this);
    // The keyboard goes back only to the dialog that is now on top: a dialog that opened
    // while this one closed keeps it.
    if (Dialog* top = stack_.takingInput()) {
        top->takeFocus(returnFocus_);
    } else if (returnFocus_ && returnFocus_->isVisible() && stack_.top() == nullptr) {
        returnFocus_->forceActiveFocus(Qt::PopupFocusReason);
    } else if (stack_.refocus_) {
        stack_.refocus_();
    }
    emit dismissed();
    deleteLater();
}

DialogStack::DialogStack(QQuickItem& host, std::function<void()> refocus)
    : host_(host), refocus_(std::move(refocus)) {}

DialogStack::~DialogStack() = default;

QList<Dialog*> DialogStack::open() const {
    QList<Dialog*> open;
    for (const QPointer<Dialog>& dialog : dialogs_) {
        if (dialog) {
            open.append(dialog.data());
        }
    }
    return open;
}

Dialog* DialogStack::top() const {
    const QList<Dialog*> all = open();
    return all.isEmpty() ? nullptr : all.back();
}

Dialog* DialogStack::takingInput() const {
    const QList<Dialog*> all = open();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->isClosing()) {
            return *it;
        }
    }
    return nullptr;
}

QQmlComponent& DialogStack::frame() {
    if (!frame_) {
        frame_ = std::make_unique<QQmlComponent>(
            qmlEngine(&host_), QUrl(QStringLiteral("qrc:/tollivar/DialogFrame.qml")));
        if (frame_->isError()) {
            const std::string errors = frame_->errorString().toStdString();
            // Dropped, so that the next opening loads the frame again instead of finding the
            // broken component.
            frame_.reset();
            throw LayoutError("The dialog frame did not load: " + errors);
        }
    }
    return *frame_;
}

} // namespace tollivar::ui
