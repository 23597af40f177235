// Draws every image under UI/ of the run-time folder: dialog backgrounds, the welcome
// picture, the window icon and the buttons with their pressed forms. A calm dark theme in
// the interface's colours. With --icons it draws the window icon instead in the sizes of
// the desktop's icon theme, as OUTPUT_FOLDER/NxN/apps/tollivar.png.
// Usage: tollivar_uiimages [--icons] OUTPUT_FOLDER

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Paints with QPainter on transparent images, without window or display, and saves the results as
// PNG files. Small helpers build the shared shapes: panel() for dialog backgrounds, and shield()
// with keyhole(), which emblem() joins for the welcome picture and the icon. One function per kind
// of image combines them with these colours. main() then either draws the icon in four sizes or
// goes through a table of file names and drawing functions, handing each image to save() and
// stopping at the first that cannot be written.
const QColor Accent(0x00, 0xab, 0xae);
const QColor AccentDeep(0x00, 0x6e, 0x70);
const QColor Window(0x1e, 0x1e, 0x1e);
const QColor Input(0x2d, 0x2d, 0x2d);
const QColor PanelTop(0x2e, 0x2e, 0x2e);
const QColor PanelBottom(0x22, 0x22, 0x22);
const QColor Edge(0x3d, 0x3d, 0x3d);

// Takes the colour by value, so the shared constants keep their full opacity.
QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, whatever the drawing leaves
    // uncovered, such as the corners, would show garbage.
    image.fill(Qt::transparent);
    return image;
}

// A dialog panel: dark gradient, faint accent light from the top left, thin edge.
void panel(QPainter& painter, QRectF area, qreal radius) {
    QPainterPath shape;
    // Moved in by half a pixel, so that the one-pixel edge falls on whole pixels: for a width of
    // 400 the outline runs from 0.5 to 399.5 and covers exactly the outermost column on each side.
    shape.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, PanelTop);
    shade.setColorAt(1, PanelBottom);
    painter.fillPath(shape, shade);
    // Reaches 0.8 of the width, 320 pixels for a dialog 400 wide. Both stops have the same colour
    // and differ only in opacity, so the light fades out without a change of tint.
    QRadialGradient glow(area.topLeft(), area.width() * 0.8);
    glow.setColorAt(0, withAlpha(Accent, 30));
    glow.setColorAt(1, withAlpha(Accent, 0));
    painter.fillPath(shape, glow);
    // Only the outline is drawn, as the painter comes with no brush set; a brush would fill over
    // the gradients.
    painter.setPen(QPen(Edge, 1));
    painter.drawPath(shape);
}

// A shield whose top centre is at top, w wide and h high.
QPainterPath shield(QPointF top, qreal w, qreal h) {
    const qreal cx = top.x();
    const qreal y = top.y();
    QPainterPath path(top);
    // Runs down the right side to the tip and back up the left. Each point on the right has its
    // mirror image on the left at the same height, so a change to one side needs the same change
    // on the other.
    path.quadTo(cx + w * 0.25, y + h * 0.12, cx + w / 2, y + h * 0.14);
    path.lineTo(cx + w / 2, y + h * 0.5);
    path.cubicTo(cx + w / 2, y + h * 0.78, cx + w * 0.22, y + h * 0.92, cx, y + h);
    path.cubicTo(cx - w * 0.22, y + h * 0.92, cx - w / 2, y + h * 0.78, cx - w / 2, y + h * 0.5);
    path.lineTo(cx - w / 2, y + h * 0.14);
    path.quadTo(cx - w * 0.25, y + h * 0.12, cx, y);
    path.closeSubpath();
    return path;
}

// Takes the same measures as shield() and places itself inside it. With top (200, 70), w 104 and h
// 130 the circle's centre lies at y 124.6 with a radius of about 13.5, and the stem ends at y
// 163.6.
QPainterPath keyhole(QPointF top, qreal w, qreal h) {
    const qreal cx = top.x();
    const qreal y = top.y();
    const qreal radius = w * 0.13;
    const QPointF centre(cx, y + h * 0.42);
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    QPainterPath stem;
    stem.moveTo(cx - w * 0.05, centre.y());
    stem.lineTo(cx + w * 0.05, centre.y());
    stem.lineTo(cx + w * 0.09, y + h * 0.72);
    stem.lineTo(cx - w * 0.09, y + h * 0.72);
    stem.closeSubpath();
    // United into one outline. Merely added to the same path, the overlap of circle and stem would
    // be left empty by the default odd-even fill.
    return path.united(stem);
}

// The keyhole is painted over the shield and not cut out of it, so hole should be a colour that
// suits the ground behind.
void emblem(QPainter& painter, QPointF top, qreal w, qreal h, QColor hole) {
    QLinearGradient fill(top, top + QPointF(0, h));
    fill.setColorAt(0, Accent.lighter(115));
    fill.setColorAt(1, AccentDeep);
    painter.fillPath(shield(top, w, h), fill);
    painter.fillPath(keyhole(top, w, h), hole);
}

QImage dialogBackground(int width, int height) {
    QImage image = blank(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    panel(painter, QRectF(0, 0, width, height), 12);
    return image;
}

QImage welcome() {
    QImage image = blank(400, 500);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    panel(painter, QRectF(0, 0, 400, 500), 14);
    // Also the middle of the emblem, which reaches from y 70 to y 200.
    const QPointF centre(200, 135);
    for (int ring = 0; ring < 4; ++ring) {
        painter.setPen(QPen(withAlpha(Accent, 70 - ring * 15), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Gives radii of 66, 85, 104 and 123, while the opacity falls from 70 through 55 and 40 to
        // 25.
        const qreal radius = 66 + ring * 19;
        painter.drawEllipse(centre, radius, radius);
    }
    QRadialGradient halo(centre, 95);
    halo.setColorAt(0, withAlpha(Accent, 60));
    halo.setColorAt(1, withAlpha(Accent, 0));
    // Holds for the lights further down as well, which are therefore filled dots without an
    // outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 95, 95);
    emblem(painter, QPointF(200, 70), 104, 130, Window);
    // A few small lights around the rings.
    const QPointF lights[] = {{98, 78}, {306, 98}, {292, 200}, {110, 190}, {232, 30}};
    for (const QPointF& light : lights) {
        painter.setBrush(withAlpha(Accent, 150));
        painter.drawEllipse(light, 2.5, 2.5);
    }
    return image;
}

// Drawn on a 256-pixel grid and scaled, so every size is sharp.
QImage windowIcon(int size = 256) {
    QImage image = blank(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is in grid units. At size 48 the factor is 0.1875, so the edge, 4 units
    // wide, comes out at 0.75 of a pixel.
    painter.scale(size / 256.0, size / 256.0);
    QPainterPath square;
    square.addRoundedRect(QRectF(8, 8, 240, 240), 52, 52);
    QLinearGradient shade(QPointF(0, 8), QPointF(0, 248));
    shade.setColorAt(0, QColor(0x30, 0x30, 0x30));
    shade.setColorAt(1, Window);
    painter.fillPath(square, shade);
    painter.setPen(QPen(withAlpha(Accent, 110), 4));
    painter.drawPath(square);
    emblem(painter, QPointF(128, 44), 136, 170, Window);
    return image;
}

QImage searchButton(bool down) {
    QImage image = blank(40, 40);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0.5, 0.5, 39, 39), 8, 8);
    painter.fillPath(square, down ? Accent : Input);
    // Pressing swaps the roles: the accent goes from the glass to the ground, and the glass turns
    // dark to stay readable.
    const QColor ink = down ? Window : Accent;
    painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(17.5, 17.5), 8, 8);
    // Starts about 8.5 from the circle's centre, within the 3-pixel stroke around radius 8, so
    // handle and ring join without a gap.
    painter.drawLine(QPointF(23.5, 23.5), QPointF(30, 30));
    return image;
}

QImage button(QSize size, QColor fill, QColor edge, qreal radius, bool accentBar) {
    QImage image = blank(size.width(), size.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // One pixel in from each side, half the width of the edge drawn below, so that the whole
    // stroke fits in the image.
    shape.addRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), radius, radius);
    painter.fillPath(shape, fill);
    if (accentBar) {
        painter.save();
        // Keeps the square-cornered bar inside the rounded shape. The restore afterwards matters:
        // a clip still in force would cut off the outer half of the edge.
        painter.setClipPath(shape);
        painter.fillRect(QRectF(0, 0, 5, size.height()), Accent);
        painter.restore();
    }
    painter.setPen(QPen(edge, 2));
    painter.drawPath(shape);
    return image;
}

// Writes image as folder/name, making the folders name holds.
bool save(const QImage& image, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    // The folder is made first, and the image is written only if that worked. A name like
    // 48x48/apps/tollivar.png needs two levels that may not exist yet.
    if (!QDir(QFileInfo(path).path()).mkpath(QStringLiteral(".")) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

// No application object is made: drawing shapes on a QImage works without one, whereas drawing
// text would need it.
int main(int argc, char* argv[]) {
    const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: %s [--icons] OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[argc - 1]));
    if (icons) {
        for (const int size : {48, 64, 128, 256}) {
            // Both places marked %1 receive the size, so 48 gives 48x48/apps/tollivar.png.
            const QString name = QStringLiteral("%1x%1/apps/tollivar.png").arg(size);
            if (!save(windowIcon(size), folder, name)) {
                return 1;
            }
        }
        return 0;
    }
    // Divides the brightness by 1.6, from 174 to about 109. It is a local variable, so the lambdas
    // that use it must capture it, unlike the constants above.
    const QColor pressed = Accent.darker(160);
    // Each function runs only when the loop below reaches its row. The icon is wrapped in a lambda
    // because a function pointer would lose the default size.
    const std::pair<const char*, std::function<QImage()>> images[] = {
        {"winicon.png", [] { return windowIcon(); }},
        {"Welcome.png", welcome},
        {"popup400x200.png", [] { return dialogBackground(400, 200); }},
        {"popup400x250.png", [] { return dialogBackground(400, 250); }},
        {"popup400x400.png", [] { return dialogBackground(400, 400); }},
        {"popup400x450.png", [] { return dialogBackground(400, 450); }},
        {"Search.png", [] { return searchButton(false); }},
        {"SearchOnDown.png", [] { return searchButton(true); }},
        // Released, the quiet edge of any button: an accent edge would read as focus.
        {"Main Window Button.png",
         [] {
             return button({150, 96}, Input, Edge, 10, false);
         }},
        {"Main Window Button Ondown.png",
         [pressed] {
             return button({150, 96}, pressed, Accent, 10, false);
         }},
        {"firstlistbutton.png",
         [] {
             return button({400, 60}, Input, Edge, 8, true);
         }},
        {"firstlistbuttondown.png",
         [pressed] {
             return button({400, 60}, pressed, Accent, 8, true);
         }},
        {"firstbutton.png",
         [] {
             return button({400, 60}, Input, Edge, 8, false);
         }},
        {"firstbuttondown.png",
         [] {
             // Pressed, this one only turns a lighter grey and keeps its quiet edge, where the
             // list button takes on the accent colour.
             return button({400, 60}, QColor(0x3a, 0x3a, 0x3a), Edge, 8, false);
         }},
    };
    for (const auto& [name, draw] : images) {
        // Images already written stay in the folder when a later one fails.
        if (!save(draw(), folder, QString::fromLatin1(name))) {
            return 1;
        }
    }
    return 0;
}
