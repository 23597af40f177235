#include "ui/widgets/QuickInputLook.h"

#include "modules/PassGen.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/Widgets.h"

#include <QColor>

namespace tollivar::ui {

using theme::toColor;

void QuickInputLook::setBackgroundColor(Rgba color) {
    writeProperty(input_, "backgroundColor", toColor(color));
}

void QuickInputLook::setHintTextColor(Rgba color) {
    // The hints must stay readable: the error look's on its red, the normal look's on grey.
    const QColor shown = color == colors::ErrorHintText    ? theme::ErrorHint
                         : color == colors::NormalHintText ? theme::Hint
                                                           : toColor(color);
    writeProperty(input_, "placeholderTextColor", shown);
}

void QuickInputLook::setCursorColor(Rgba color) {
    writeProperty(input_, "cursorColor", toColor(color));
}

void QuickInputLook::setHintText(const std::string& text) {
    writeProperty(input_, "placeholderText", QString::fromStdString(text));
}

void colorChange(QQuickItem& input, bool error, const QString& hint) {
    QuickInputLook look(input);
    PassGen::ColorChange(look, error, utf8(hint));
}

} // namespace tollivar::ui
