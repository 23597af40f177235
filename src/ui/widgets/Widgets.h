#pragma once

#include "platform/Errors.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include <string>

// What the code may do to the widgets that the layout file hands it.
namespace tollivar::ui {

// The layout file lacks something that the code relies on.
class LayoutError : public Error {
public:
    using Error::Error;
};

// The widget the layout bound to a named property; throws LayoutError when it bound none.
QQuickItem& need(QQuickItem* widget, const char* owner, const char* name);

QString textOf(const QQuickItem& widget);
void setTextOf(QQuickItem& widget, const QString& text);
void setColorOf(QQuickItem& widget, const QColor& color);

// Writes a property that the widget must already have: a dynamic property would hide a typo.
void writeProperty(QObject& object, const char* name, const QVariant& value);

std::string utf8(const QString& text);

// Overwrites the characters, then empties the string, when this string alone holds them.
// Characters it shares with another string (the text an input still shows, a copy Qt keeps)
// are only let go: they are that string's, and writing them would change it too.
void wipe(QString& text) noexcept;
void wipe(QByteArray& bytes) noexcept;

// Empties an input that may hold a secret, then wipes the text it held, which is overwritten
// when nothing but the input held it. Copies Qt made meanwhile (the QML engine's, the text
// layout's) are out of reach.
void clearSecret(QQuickItem& input);

// Makes an item of the code's own QML file (under qrc:/tollivar/) as a child of parent, with
// the properties set before it completes. Throws LayoutError, naming what, when it fails.
QQuickItem* createItem(QQmlEngine& engine, const char* file, QQuickItem& parent,
                       const QVariantMap& properties, const char* what);

} // namespace tollivar::ui
