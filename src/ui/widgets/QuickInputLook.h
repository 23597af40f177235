#pragma once

#include "modules/InputLook.h"

#include <QQuickItem>
#include <QString>

namespace tollivar::ui {

// The engine's view of a text input of the layout file. The layout's inputs carry the
// properties backgroundColor, placeholderTextColor, cursorColor and placeholderText.
class QuickInputLook final : public InputLook {
public:
    explicit QuickInputLook(QQuickItem& input) : input_(input) {}

    void setBackgroundColor(Rgba color) override;
    void setHintTextColor(Rgba color) override;
    void setCursorColor(Rgba color) override;
    void setHintText(const std::string& text) override;

private:
    QQuickItem& input_;
};

// PassGen::ColorChange on a widget of the layout: the error look, or the normal look. An
// input in the error look is back to the normal look, with its earlier hint, as soon as its
// text changes.
void colorChange(QQuickItem& input, bool error, const QString& hint);

} // namespace tollivar::ui
