/*
 * Converts the shared theme colours, whose channels run from 0 to 1, into QColor constants; being
 * inline, each is a single object shared by all the sources that include it.
 */
#pragma once

#include "passgen/InputLook.h"

#include <QColor>

// The theme colours as the widgets take them.
namespace tollivar::ui::theme {

inline QColor toColor(Rgba color) {
    return QColor::fromRgbF(static_cast<float>(color.r), static_cast<float>(color.g),
                            static_cast<float>(color.b), static_cast<float>(color.a));
}

inline const QColor Accent = toColor(colors::Accent);
inline const QColor ErrorRed = QColor::fromRgbF(0.8f, 0.0f, 0.0f, 1.0f);
inline const QColor White = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace tollivar::ui::theme
