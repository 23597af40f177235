#include "ui/widgets/QuickInputLook.h"

#include "modules/PassGen.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/Widgets.h"

#include <QColor>

namespace tollivar::ui {

namespace {

// Watches an input in the error look: its first text change, a correction, gives it back the
// normal look with the hint it had before.
class ErrorLookWatch : public QObject {
    Q_OBJECT
public:
    ErrorLookWatch(QQuickItem& input, QString normalHint)
        : QObject(&input), input_(input), normalHint_(std::move(normalHint)) {}

public slots:
    void textChanged() { colorChange(input_, false, normalHint_); }

private:
    QQuickItem& input_;
    QString normalHint_;
};

ErrorLookWatch* watchOf(QQuickItem& input) {
    return input.findChild<ErrorLookWatch*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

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
    ErrorLookWatch* watch = watchOf(input);
    if (error && watch == nullptr && input.metaObject()->indexOfSignal("textChanged()") >= 0) {
        watch = new ErrorLookWatch(input, input.property("placeholderText").toString());
        QObject::connect(&input, SIGNAL(textChanged()), watch, SLOT(textChanged()));
    } else if (!error && watch != nullptr) {
        // Possibly inside its own slot: let go now, delete later.
        QObject::disconnect(&input, nullptr, watch, nullptr);
        watch->setParent(nullptr);
        watch->deleteLater();
    }
    QuickInputLook look(input);
    PassGen::ColorChange(look, error, utf8(hint));
}

} // namespace tollivar::ui

#include "QuickInputLook.moc"
