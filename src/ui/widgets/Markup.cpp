/*
 * Turns the message markup into styled text, and escapes plain text so that it comes through that
 * conversion as typed. The converter walks the input once from the left, taking a tag, an entity
 * or a single character at each step. A stack of the tags still open keeps the output well nested
 * even when the markup is not. The entities that the escaping writes are the ones the converter
 * reads back, so the two must change together.
 */
#include "ui/widgets/Markup.h"

#include "ui/widgets/Theme.h"

#include <vector>

namespace tollivar::ui::markup {

namespace {

enum class Kind { Bold, Underline, Color };

// Keeps the colour beside the kind, so that a tag reopened by close() gets the same colour again.
struct OpenTag {
    Kind kind;
    QString color; // rrggbb, for Kind::Color
};

QString opening(const OpenTag& tag) {
    switch (tag.kind) {
    case Kind::Bold:
        return QStringLiteral("<b>");
    case Kind::Underline:
        return QStringLiteral("<u>");
    case Kind::Color:
        return QStringLiteral("<font color=\"#") + tag.color + QStringLiteral("\">");
    }
    return {};
}

QString closing(Kind kind) {
    switch (kind) {
    case Kind::Bold:
        return QStringLiteral("</b>");
    case Kind::Underline:
        return QStringLiteral("</u>");
    case Kind::Color:
        return QStringLiteral("</font>");
    }
    return {};
}

// The messages' own dark reds (such as c30101) cannot be read on the dark dialogs: a red
// under 4.5:1 there draws as the theme's error text, and the message text stays as written.
QString drawnColor(const QString& rrggbb) {
    const QColor color(QStringLiteral("#") + rrggbb);
    // Red of at least 128, with green and blue each under a third of it: c30101 passes with 195
    // against 3 and 3, while white fails and keeps its colour.
    const bool red =
        color.red() >= 0x80 && color.green() * 3 < color.red() && color.blue() * 3 < color.red();
    if (red && theme::contrastRatio(color, theme::DialogGround) < 4.5) {
        // name() gives "#ff7575"; the "#" is dropped because opening() writes its own.
        return theme::ErrorText.name().mid(1);
    }
    return rrggbb;
}

bool isHexColor(QStringView text) {
    if (text.size() != 6) {
        return false;
    }
    for (QChar c : text) {
        if (!c.isDigit() && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F')) {
            return false;
        }
    }
    return true;
}

class Converter {
public:
    QString run(QStringView markup) {
        // The loop has no increment of its own: step() returns at least 1, which is what makes it
        // end.
        for (qsizetype i = 0; i < markup.size();) {
            i += step(markup.mid(i));
        }
        // Innermost first: "[b]x[u]y" ends with "</u></b>".
        while (!open_.empty()) {
            html_ += closing(open_.back().kind);
            open_.pop_back();
        }
        return html_;
    }

private:
    // Consumes one tag, entity or character from the start of rest; gives how many units.
    qsizetype step(QStringView rest) {
        struct Simple {
            QStringView text;
            Kind kind;
            bool closes;
        };
        static constexpr Simple simpleTags[] = {
            {u"[b]", Kind::Bold, false},      {u"[/b]", Kind::Bold, true},
            {u"[u]", Kind::Underline, false}, {u"[/u]", Kind::Underline, true},
            {u"[/color]", Kind::Color, true},
        };
        for (const Simple& tag : simpleTags) {
            if (!rest.startsWith(tag.text)) {
                continue;
            }
            if (!tag.closes) {
                open({tag.kind, {}});
                return tag.text.size();
            }
            // A closing tag with nothing to close falls through to the end of step(), so "[/b]"
            // alone shows literally.
            if (close(tag.kind)) {
                return tag.text.size();
            }
        }
        constexpr QStringView colorTag = u"[color=";
        constexpr qsizetype colorTagSize = 7 + 6 + 1;
        // The size is tested before the index is used: the closing bracket must be unit 13 of the
        // 14.
        if (rest.startsWith(colorTag) && rest.size() >= colorTagSize &&
            rest[colorTagSize - 1] == u']' && isHexColor(rest.mid(colorTag.size(), 6))) {
            open({Kind::Color, drawnColor(rest.mid(colorTag.size(), 6).toString().toLower())});
            return colorTagSize;
        }
        // The entities that escape() writes, so that escaped text shows as typed.
        static constexpr std::pair<QStringView, QChar> entities[] = {
            {u"&bl;", u'['}, {u"&br;", u']'}, {u"&amp;", u'&'}};
        // The decoded character goes through text() and is not read again as markup: "&bl;b]"
        // shows as "[b]" and opens nothing.
        for (const auto& [entity, character] : entities) {
            if (rest.startsWith(entity)) {
                text(character);
                return entity.size();
            }
        }
        text(rest.front());
        return 1;
    }

    void open(OpenTag tag) {
        // The tag is written out before it is moved from.
        html_ += opening(tag);
        open_.push_back(std::move(tag));
    }

    // Closes the innermost open tag of this kind, and reopens the tags opened inside it.
    bool close(Kind kind) {
        auto found = open_.end();
        // Runs to the end without a break, so that the last match, the innermost, wins.
        for (auto it = open_.begin(); it != open_.end(); ++it) {
            if (it->kind == kind) {
                found = it;
            }
        }
        if (found == open_.end()) {
            return false;
        }
        // A copy, since the erase below removes these tags from the stack before open() pushes
        // them again. "[b]x[u]y[/b]z" gives "<b>x<u>y</u></b><u>z", and run() adds the last
        // "</u>".
        std::vector<OpenTag> inner(found + 1, open_.end());
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
            html_ += closing(it->kind);
        }
        html_ += closing(kind);
        open_.erase(found, open_.end());
        for (OpenTag& tag : inner) {
            open(std::move(tag));
        }
        return true;
    }

    void text(QChar c) {
        switch (c.unicode()) {
        case u'&':
            html_ += QStringLiteral("&amp;");
            break;
        case u'<':
            html_ += QStringLiteral("&lt;");
            break;
        case u'>':
            html_ += QStringLiteral("&gt;");
            break;
        case u'"':
            html_ += QStringLiteral("&quot;");
            break;
        case u'\n':
            html_ += QStringLiteral("<br>");
            break;
        case u' ':
            // Styled text folds runs of spaces as HTML does; a message keeps them.
            html_ += html_.endsWith(u' ') ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            break;
        default:
            html_ += c;
        }
    }

    QString html_;
    // Outermost first; matches the tags in html_ that are not closed yet.
    std::vector<OpenTag> open_;
};

} // namespace

QString toHtml(const QString& markup) {
    return Converter().run(markup);
}

// The ampersand is escaped too, so that a typed "&bl;" becomes "&amp;bl;" and shows as typed
// instead of as a bracket.
QString escape(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'[':
            escaped += QStringLiteral("&bl;");
            break;
        case u']':
            escaped += QStringLiteral("&br;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace tollivar::ui::markup
