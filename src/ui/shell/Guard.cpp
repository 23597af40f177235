/*
 * Turns failures into messages and hands them to the one installed reporter, or to Qt's critical
 * log when none is installed. Both reportFailure() overloads go through report(), which catches
 * what the reporter itself throws.
 */
#include "ui/shell/Guard.h"

#include <QDebug>

namespace tollivar::ui {

namespace {

FailureReporter& reporter() {
    // Built on first use, so it is ready whatever order other statics are initialised in; it
    // starts empty, which report() tests for.
    static FailureReporter installed;
    return installed;
}

void report(const QObject* where, const QString& message) noexcept {
    try {
        if (reporter()) {
            reporter()(where, message);
            return;
        }
        qCritical().noquote() << message;
    } catch (const std::exception& failure) {
        // The report itself failed, most likely a broken layout file: say both on stderr.
        qCritical().noquote() << message << '\n' << failure.what();
    } catch (...) {
        qCritical().noquote() << message;
    }
}

} // namespace

void setFailureReporter(FailureReporter installed) {
    reporter() = std::move(installed);
}

void reportFailure(const QObject* where, const std::exception& failure) noexcept {
    report(where, QString::fromUtf8(failure.what()));
}

void reportFailure(const QObject* where) noexcept {
    report(where, QStringLiteral("An unexpected error stopped this action."));
}

} // namespace tollivar::ui
