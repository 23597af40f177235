#pragma once

#include <QObject>
#include <QString>

// The message markup: "[color=rrggbb]…[/color]", "[b]…[/b]", "[u]…[/u]" and line breaks.
// Labels with markup on show it through Qt's styled text; everything else in a message is
// text, never HTML.
namespace tollivar::ui::markup {

// Styled text for a Qt Quick Text item. Text outside the tags is escaped for HTML; an unknown
// or malformed tag stays literal; tags are closed in order even when the markup forgets to.
QString toHtml(const QString& markup);

// Makes text from the user or the vault safe to put into markup: it then shows as typed.
QString escape(const QString& text);

} // namespace tollivar::ui::markup

namespace tollivar::ui {

// The converter as the QML singleton "Markup", for the layout's markup labels.
class MarkupFunctions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString html(const QString& markup) const { return markup::toHtml(markup); }
    Q_INVOKABLE QString escape(const QString& text) const { return markup::escape(text); }
};

} // namespace tollivar::ui
