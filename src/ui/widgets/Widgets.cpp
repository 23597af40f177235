/*
 * Connects C++ code to the items of a QML layout: it reads and writes their properties by name and
 * turns a missing widget or property into a LayoutError. Text goes through textOf and setTextOf,
 * and clearSecret builds on both to take a secret out of an input. createItem adds items of its
 * own to a parent.
 */
#include "ui/widgets/Widgets.h"

#include "platform/Crypto.h"

#include <QQmlComponent>

namespace tollivar::ui {

QQuickItem& need(QQuickItem* widget, const char* owner, const char* name) {
    if (widget == nullptr) {
        throw LayoutError(std::string("The layout file gives ") + owner + " no widget \"" + name +
                          "\".");
    }
    return *widget;
}

// indexOfProperty knows only declared properties, inherited ones included, so a name that exists
// merely as a dynamic property is refused too.
void writeProperty(QObject& object, const char* name, const QVariant& value) {
    if (object.metaObject()->indexOfProperty(name) < 0) {
        throw LayoutError(std::string("A widget of the layout file has no property \"") + name +
                          "\".");
    }
    object.setProperty(name, value);
}

QString textOf(const QQuickItem& widget) {
    const QVariant text = widget.property("text");
    if (!text.isValid()) {
        throw LayoutError("A widget of the layout file that should hold text has none.");
    }
    return text.toString();
}

void setTextOf(QQuickItem& widget, const QString& text) {
    writeProperty(widget, "text", text);
}

void setColorOf(QQuickItem& widget, const QColor& color) {
    writeProperty(widget, "color", color);
}

std::string utf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    std::string copy(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The text may be a master password: leave no stray copy behind.
    wipe(bytes);
    return copy;
}

void wipe(QString& text) noexcept {
    // data() on a shared string would make a copy of its own, and overwrite only that.
    if (text.isDetached()) {
        // The size counts UTF-16 units of two bytes each, so 10 units mean 20 bytes to overwrite.
        crypto::cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

void wipe(QByteArray& bytes) noexcept {
    if (bytes.isDetached()) {
        crypto::cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
    bytes.clear();
}

// The order matters: emptying the input drops its share of the characters, which can leave held as
// their sole owner. Wiped first, held would still share them and nothing would be overwritten.
void clearSecret(QQuickItem& input) {
    QString held = textOf(input);
    setTextOf(input, QString());
    wipe(held);
}

QQuickItem* createItem(QQmlEngine& engine, const char* file, QQuickItem& parent,
                       const QVariantMap& properties, const char* what) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/tollivar/") + QLatin1String(file)));
    QObject* object = component.isError()
                          ? nullptr
                          : component.createWithInitialProperties(properties, engine.rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        // Reached with null, where delete does nothing, or with a root object that is no
        // QQuickItem and has no owner yet.
        delete object;
        throw LayoutError(std::string(what) +
                          " could not be made: " + component.errorString().toStdString());
    }
    // The QML engine must not collect the item. The QObject parent deletes it, while the parent
    // item makes it show.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(&parent);
    item->setParentItem(&parent);
    return item;
}

} // namespace tollivar::ui
