#pragma once

#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// The check at start that every QML component the interface will make compiles, so that a
// missing QML module or a broken file stops the start instead of emptying a screen later.
namespace tollivar::ui {

// The layout file and every QML file of the code's own (under qrc:/tollivar/).
QList<QUrl> interfaceComponents(const QString& layoutFile);

// Compiles each component; throws LayoutError listing every error of every one that fails.
void compileComponents(QQmlEngine& engine, const QList<QUrl>& components);

} // namespace tollivar::ui
