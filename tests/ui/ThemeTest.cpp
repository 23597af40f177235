/*
 * Checks that the interface's text colours can be read on the grounds they are drawn on, using the
 * contrast ratio from the theme. The ratio function is first tested against known values, then a
 * data table feeds pairs of text and ground to one check with a single threshold. Colours set by
 * message markup are read back from the generated HTML, so the table measures what is drawn and
 * not what the tag asked for.
 */
#include "ui/widgets/Theme.h"
#include "ui/widgets/Markup.h"

#include <QRegularExpression>
#include <QTest>

using namespace tollivar::ui;

namespace {

// The colour a message's markup is drawn in: the font colour of the styled text.
QColor drawnMarkupColour(const QString& rrggbb) {
    const QString html = markup::toHtml(QStringLiteral("[color=%1]x[/color]").arg(rrggbb));
    // The pattern takes six lower-case hex digits only; other output gives no match and so an
    // invalid colour, which the readability test rejects.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("<font color=\"(#[0-9a-f]{6})\">")).match(html);
    return match.hasMatch() ? QColor(match.captured(1)) : QColor();
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void theContrastRatioIsTheGuidelinesOne() {
        // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21,
        // whichever colour comes first.
        QCOMPARE(theme::contrastRatio(Qt::white, Qt::black), 21.0);
        QCOMPARE(theme::contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(theme::contrastRatio(theme::Window, theme::Window), 1.0);
        // The old error text on the window, as measured before it was lightened.
        QCOMPARE(qRound(theme::contrastRatio(theme::ErrorRed, theme::Window) * 10), 28);
    }

    // Every text colour against every ground it is drawn on.
    void everyTextIsReadableOnItsGround_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("ground");
        const std::pair<const char*, QColor> dark[] = {{"window", theme::Window},
                                                       {"panel", theme::Panel},
                                                       {"input", theme::Input},
                                                       {"dialog", theme::DialogGround}};
        const std::pair<const char*, QColor> onDark[] = {
            {"text", theme::White},
            {"muted", theme::Muted},
            {"soft", theme::Soft},
            {"softer", theme::Softer},
            {"hint", theme::Hint},
            {"error text", theme::ErrorText},
            {"accent", theme::Accent},
            {"accent light", theme::AccentLight},
            {"message red c30101", drawnMarkupColour(QStringLiteral("c30101"))},
            {"message red cc0000", drawnMarkupColour(QStringLiteral("cc0000"))},
            {"message teal 00abae", drawnMarkupColour(QStringLiteral("00abae"))},
            {"message yellow ffcc00", drawnMarkupColour(QStringLiteral("ffcc00"))},
        };
        // Crosses 12 text colours with 4 grounds into 48 rows, named like "muted on panel".
        for (const auto& [textName, text] : onDark) {
            for (const auto& [groundName, ground] : dark) {
                QTest::addRow("%s on %s", textName, groundName) << text << ground;
            }
        }
        QTest::newRow("search text on input") << theme::SearchText << theme::Input;
        // ErrorRed is the ground here, not the text.
        QTest::newRow("typed text on the error look") << theme::White << theme::ErrorRed;
        QTest::newRow("error hint on the error look") << theme::ErrorHint << theme::ErrorRed;
        QTest::newRow("text on accent") << theme::OnAccent << theme::Accent;
        QTest::newRow("text on a hovered button") << theme::White << theme::ButtonHovered;
        QTest::newRow("text on a pressed button") << theme::White << theme::ButtonPressed;
    }

    void everyTextIsReadableOnItsGround() {
        QFETCH(QColor, text);
        QFETCH(QColor, ground);
        QVERIFY(text.isValid());
        const double ratio = theme::contrastRatio(text, ground);
        // 4.5 is the WCAG AA minimum for normal-size text. The ratio is compared unrounded, so
        // 4.496 fails although the message prints 4.50.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(text.name(), ground.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
};

// QColor arithmetic needs no window or display, so a core application is enough.
QTEST_GUILESS_MAIN(ThemeTest)
#include "ThemeTest.moc"
