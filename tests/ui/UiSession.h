#pragma once

#include "platform/HomeFolder.h"
#include "ui/app/TollivarApp.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/LoginWindow.h"

#include <QColor>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tollivar::testing {

// Tollivar on the real layout file, in a temporary home folder, offscreen. The clocks' time is
// held: a delay passes only when the test moves time on (runTimers, ui::Clock::advance).
class UiSession {
public:
    explicit UiSession(const QString& runtime = QStringLiteral(TOLLIVAR_RUNTIME_DIR)) {
        setHomeFolderOverride(home_.path().toStdString());
        app_ = std::make_unique<TollivarApp>(runtime);
        root = app_->build();
        login = qobject_cast<LoginWindow*>(root->screens().value(0));
    }
    ~UiSession() {
        app_.reset();
        setHomeFolderOverride(std::nullopt);
    }
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;

    // Shows the window, which enters the sign-in screen.
    bool show() {
        app_->show();
        return QTest::qWaitForWindowExposed(&window());
    }

    QQuickWindow& window() { return app_->window(); }
    TollivarApp& app() { return *app_; }
    QString home() const { return home_.path(); }

    ui::Dialog* top() const { return root->topDialog(); }
    bool topIs(const char* title) const {
        return top() != nullptr && top()->look().title == QString::fromUtf8(title);
    }
    template <class T>
    T* topContent() const {
        return top() != nullptr ? qobject_cast<T*>(top()->content()) : nullptr;
    }

    static QQuickItem* widget(QObject* scope, const char* objectName) {
        return scope->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    }

    void clickAt(QPointF scenePoint) {
        QTest::mouseClick(&window(), Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
    }
    void click(QQuickItem* item) {
        QVERIFY2(item != nullptr, "no such widget");
        clickAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
    }
    // The window's corner lies outside every dialog, which are centred and smaller than it.
    void clickOutside() { clickAt(QPointF(5, 5)); }

    // Types ASCII text key by key into input.
    void type(QQuickItem* input, const QString& text) {
        QVERIFY2(input != nullptr, "no such input");
        input->forceActiveFocus();
        for (QChar c : text) {
            QVERIFY2(c.unicode() < 128, "type() sends ASCII only");
            QTest::keyClick(&window(), static_cast<char>(c.unicode()));
        }
    }

    // Runs every one-shot timer scheduled, and those they schedule, each as it falls due:
    // held time moves on to it.
    void runTimers() {
        for (int frames = 0; !root->clock().idle(); ++frames) {
            QVERIFY2(frames < 1000, "the one-shot timers keep scheduling more");
            ui::Clock::advance(root->clock().untilNextCall().value_or(0.0));
        }
    }

    Screen_Manager* root = nullptr;
    LoginWindow* login = nullptr;

private:
    ui::Clock::HeldTime heldTime_;
    QTemporaryDir home_;
    std::unique_ptr<TollivarApp> app_;
};

inline QString text(const QQuickItem* widget) {
    return widget->property("text").toString();
}

inline QQuickItem* widget(QObject* scope, const char* objectName) {
    return UiSession::widget(scope, objectName);
}

inline void setText(QObject* scope, const char* objectName, const QString& value) {
    widget(scope, objectName)->setProperty("text", value);
}

// The control that has the keyboard, by name: inputs and buttons may carry inner items, and
// the named one is the control itself.
inline QString focusedName(UiSession& ui) {
    for (QQuickItem* item = ui.window().activeFocusItem(); item != nullptr;
         item = item->parentItem()) {
        if (!item->objectName().isEmpty()) {
            return item->objectName();
        }
    }
    return QStringLiteral("<nothing>");
}

// One key pressed and let go, then two frames for what it set off.
inline void key(UiSession& ui, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&ui.window(), k, modifiers);
    QTest::qWait(2 * ui::Clock::FrameMilliseconds);
}

// Types ASCII text key by key wherever the keyboard is.
inline void typeHere(UiSession& ui, const QString& typed) {
    for (const QChar c : typed) {
        QTest::keyClick(&ui.window(), static_cast<char>(c.unicode()));
    }
}

// Presses Tab until the control named so has the keyboard; false when it never does.
inline bool tabTo(UiSession& ui, const char* name) {
    for (int i = 0; i < 40; ++i) {
        if (focusedName(ui) == QLatin1String(name)) {
            return true;
        }
        key(ui, Qt::Key_Tab);
    }
    return false;
}

// Colours compare as the widgets hold them, eight bits a channel.
inline QString colour(const QObject* widget, const char* property) {
    return widget->property(property).value<QColor>().name(QColor::HexArgb);
}
inline QString colour(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b))
        .name(QColor::HexArgb);
}

} // namespace tollivar::testing
