#pragma once

#include "modules/InputLook.h"

#include <QColor>
#include <QObject>

#include <algorithm>
#include <cmath>

// The theme colours, once: for the code as constants, for the layout and the code's QML files
// as the singleton "Theme". Messages written with their own colour markup keep it.
namespace tollivar::ui::theme {

// Rgba channels are passed on as fractions from 0 to 1, the range fromRgbF() takes, and narrowed
// to the float it expects. Alpha is kept, so a translucent engine colour stays translucent.
inline QColor toColor(Rgba color) {
    return QColor::fromRgbF(static_cast<float>(color.r), static_cast<float>(color.g),
                            static_cast<float>(color.b), static_cast<float>(color.a));
}

inline const QColor Accent = toColor(colors::Accent);
inline const QColor AccentPressed = QColor(0x00, 0x84, 0x87);
inline const QColor AccentHovered = QColor(0x19, 0xc1, 0xc4);
inline const QColor AccentLight = QColor(0x5f, 0xd3, 0xd5);
inline const QColor OnAccent = QColor(0x0b, 0x1c, 0x1c);
// The error look's background and the error marks that are not text (bars, edges).
inline const QColor ErrorRed = toColor(colors::ErrorBackground);
// Error text: the error red is too dark to read on the dark grounds (about 2.3:1).
inline const QColor ErrorText = QColor(0xff, 0x75, 0x75);
inline const QColor White = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f);
inline const QColor Window = QColor(0x1e, 0x1e, 0x1e);
inline const QColor Panel = QColor(0x23, 0x23, 0x23);
inline const QColor Input = toColor(colors::InputBackground);
inline const QColor ButtonHovered = QColor(0x35, 0x35, 0x35);
inline const QColor ButtonPressed = QColor(0x3a, 0x3a, 0x3a);
inline const QColor Border = QColor(0x40, 0x40, 0x40);
inline const QColor Divider = QColor(0x2f, 0x2f, 0x2f);
inline const QColor Shade = QColor(0, 0, 0, 0x40);
inline const QColor Overlay = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.45f);
inline const QColor Muted = QColor(0x9a, 0x9a, 0x9a);
inline const QColor Soft = QColor(0xb0, 0xb0, 0xb0);
inline const QColor Softer = QColor(0xd0, 0xd0, 0xd0);
// The normal look's hint, shown instead of the engine's mid grey (about 3.5:1 on Input).
inline const QColor Hint = QColor(0x99, 0x99, 0x99);
// The hint on the error red, shown instead of the engine's dark grey (about 2.1:1 there):
// about 4.9:1, above the 4.5:1 that body text needs.
inline const QColor ErrorHint = QColor::fromRgbF(1.0f, 0.9f, 0.9f, 1.0f);
inline const QColor SearchText = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f);
// The lightest grey of the dialogs' background images (tools/uiimages draws them).
inline const QColor DialogGround = QColor(0x2e, 0x2e, 0x2e);

// The contrast ratio of two opaque colours as the accessibility guidelines reckon it, 1 to 21;
// body text needs 4.5.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace tollivar::ui::theme

// The palette as QML reads it: Theme.accent, Theme.panel and so on.
class ThemeColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor accent MEMBER accent_ CONSTANT)
    Q_PROPERTY(QColor accentPressed MEMBER accentPressed_ CONSTANT)
    Q_PROPERTY(QColor accentHovered MEMBER accentHovered_ CONSTANT)
    Q_PROPERTY(QColor accentLight MEMBER accentLight_ CONSTANT)
    Q_PROPERTY(QColor onAccent MEMBER onAccent_ CONSTANT)
    Q_PROPERTY(QColor error MEMBER error_ CONSTANT)
    Q_PROPERTY(QColor errorText MEMBER errorText_ CONSTANT)
    Q_PROPERTY(QColor text MEMBER text_ CONSTANT)
    Q_PROPERTY(QColor window MEMBER window_ CONSTANT)
    Q_PROPERTY(QColor panel MEMBER panel_ CONSTANT)
    Q_PROPERTY(QColor input MEMBER input_ CONSTANT)
    Q_PROPERTY(QColor buttonHovered MEMBER buttonHovered_ CONSTANT)
    Q_PROPERTY(QColor buttonPressed MEMBER buttonPressed_ CONSTANT)
    Q_PROPERTY(QColor border MEMBER border_ CONSTANT)
    Q_PROPERTY(QColor divider MEMBER divider_ CONSTANT)
    Q_PROPERTY(QColor shade MEMBER shade_ CONSTANT)
    Q_PROPERTY(QColor overlay MEMBER overlay_ CONSTANT)
    Q_PROPERTY(QColor muted MEMBER muted_ CONSTANT)
    Q_PROPERTY(QColor soft MEMBER soft_ CONSTANT)
    Q_PROPERTY(QColor softer MEMBER softer_ CONSTANT)
    Q_PROPERTY(QColor hint MEMBER hint_ CONSTANT)
    Q_PROPERTY(QColor searchText MEMBER searchText_ CONSTANT)
public:
    using QObject::QObject;

private:
    QColor accent_ = tollivar::ui::theme::Accent;
    QColor accentPressed_ = tollivar::ui::theme::AccentPressed;
    QColor accentHovered_ = tollivar::ui::theme::AccentHovered;
    QColor accentLight_ = tollivar::ui::theme::AccentLight;
    QColor onAccent_ = tollivar::ui::theme::OnAccent;
    QColor error_ = tollivar::ui::theme::ErrorRed;
    QColor errorText_ = tollivar::ui::theme::ErrorText;
    QColor text_ = tollivar::ui::theme::White;
    QColor window_ = tollivar::ui::theme::Window;
    QColor panel_ = tollivar::ui::theme::Panel;
    QColor input_ = tollivar::ui::theme::Input;
    QColor buttonHovered_ = tollivar::ui::theme::ButtonHovered;
    QColor buttonPressed_ = tollivar::ui::theme::ButtonPressed;
    QColor border_ = tollivar::ui::theme::Border;
    QColor divider_ = tollivar::ui::theme::Divider;
    QColor shade_ = tollivar::ui::theme::Shade;
    QColor overlay_ = tollivar::ui::theme::Overlay;
    QColor muted_ = tollivar::ui::theme::Muted;
    QColor soft_ = tollivar::ui::theme::Soft;
    QColor softer_ = tollivar::ui::theme::Softer;
    QColor hint_ = tollivar::ui::theme::Hint;
    QColor searchText_ = tollivar::ui::theme::SearchText;
};
