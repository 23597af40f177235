/*
 * Turns a failure into a dialog, or into a log line when no dialog can be shown. Both forms of
 * reportFailure() reduce the failure to a message for report(), which asks managerOf() for the
 * screen manager to open the dialog on.
 */
#include "ui/Guard.h"

#include "ui/Content.h"
#include "ui/Markup.h"
#include "ui/ResultPop.h"
#include "ui/Screen.h"
#include "ui/Screen_Manager.h"

#include <QDebug>

namespace tollivar::ui {

namespace {

const DialogLook FailureDialog{.title = "Something Went Wrong",
                               .align = TitleAlign::Centre,
                               .size = {400, 250},
                               .background = "UI/popup400x250.png",
                               .autoDismiss = false};

// Being noexcept, it must catch everything itself: an exception that got out would end the
// program. The message is escaped for the dialog alone and logged as it is.
void report(const QObject* where, const QString& message) noexcept {
    try {
        Screen_Manager* manager = managerOf(where);
        if (manager == nullptr) {
            qCritical().noquote() << message;
            return;
        }
        openResultDialog(*manager, FailureDialog, markup::escape(message));
    } catch (const std::exception& failure) {
        // The report itself failed, most likely a broken layout file: say both on stderr.
        qCritical().noquote() << message << '\n' << failure.what();
    } catch (...) {
        qCritical().noquote() << message;
    }
}

} // namespace

// Climbs the parents until one leads to a manager. A screen or content whose own manager is null
// does not stop the climb, and a null start gives null.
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

void reportFailure(const QObject* where, const std::exception& failure) noexcept {
    report(where, QString::fromUtf8(failure.what()));
}

void reportFailure(const QObject* where) noexcept {
    report(where, QStringLiteral("An unexpected error stopped this action."));
}

} // namespace tollivar::ui
