#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

class QQuickItem;

// No failure may leave a handler: Qt's event loop cannot carry an exception, and the program
// must keep running. Whatever a handler does not handle itself ends here.
namespace tollivar::ui {

// How a failure reaches the user. The application installs one that opens a dialog;
// without one, and when it fails itself, the message goes to standard error.
using FailureReporter = std::function<void(const QObject* where, const QString& message)>;
void setFailureReporter(FailureReporter reporter);

// Tells the user what went wrong. Never throws.
void reportFailure(const QObject* where, const std::exception& failure) noexcept;
void reportFailure(const QObject* where) noexcept;

// Runs body; a failure is reported and the handler gives fallback instead.
template <class Body, class Result = std::invoke_result_t<Body>>
Result guarded(const QObject* where, Result fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& failure) {
        reportFailure(where, failure);
    } catch (...) {
        reportFailure(where);
    }
    return fallback;
}

template <class Body>
void guarded(const QObject* where, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& failure) {
        reportFailure(where, failure);
    } catch (...) {
        reportFailure(where);
    }
}

// Runs action whenever the button is clicked, for as long as context lives. A failure inside
// action is reported like any other, never thrown into the event loop.
void onPress(QQuickItem& button, QObject* context, std::function<void()> action);

} // namespace tollivar::ui
