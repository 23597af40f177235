/*
 * Gathers the addresses of the interface's QML components and compiles them all without creating
 * any object from them. Errors are collected over the whole list before a single LayoutError is
 * thrown, so one start shows every problem.
 */
#include "ui/app/InterfaceCheck.h"

#include "ui/widgets/Widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlError>

namespace tollivar::ui {

QList<QUrl> interfaceComponents(const QString& layoutFile) {
    QList<QUrl> components{QUrl::fromLocalFile(layoutFile)};
    const QDir own(QStringLiteral(":/tollivar"));
    // The listing gives bare file names in name order, so Sample.qml would become
    // qrc:/tollivar/Sample.qml.
    for (const QString& name : own.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
        components.append(QUrl(QStringLiteral("qrc:/tollivar/") + name));
    }
    return components;
}

void compileComponents(QQmlEngine& engine, const QList<QUrl>& components) {
    QString errors;
    for (const QUrl& url : components) {
        // Synchronous loading matters because the errors are read straight after construction.
        const QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
        for (const QQmlError& error : component.errors()) {
            const QString file = QFileInfo(error.url().path()).fileName();
            // An error that carries no file name is listed under the component's own address.
            errors += QStringLiteral("\n  %1, line %2: %3")
                          .arg(file.isEmpty() ? url.toString() : file)
                          .arg(error.line())
                          .arg(error.description());
        }
    }
    if (errors.isEmpty()) {
        return;
    }
    // Matches the QML engine's wording for a missing module; the hint is added once, however many
    // modules are missing.
    if (errors.contains(QStringLiteral("is not installed"))) {
        errors += QStringLiteral("\nA QML module comes in a Debian package of its own "
                                 "(qml6-module-...); scripts/setup.sh installs every one "
                                 "Tollivar needs.");
    }
    throw LayoutError("The interface did not load:" + errors.toStdString());
}

} // namespace tollivar::ui
