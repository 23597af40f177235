#include "ui/frame/Guard.h"

#include "ui/widgets/Widgets.h"

#include <QDebug>
#include <QQuickItem>

namespace tollivar::ui {

namespace {

FailureReporter& reporter() {
    static FailureReporter installed;
    return installed;
}

void report(const QObject* where, const QString& message) noexcept {
    try {
        if (reporter()) {
            reporter()(where, message);
            return;
        }
        qCritical().noquote() << message;
    } catch (const std::exception& failure) {
        // The report itself failed, most likely a broken layout file: say both on stderr.
        qCritical().noquote() << message << '\n' << failure.what();
    } catch (...) {
        qCritical().noquote() << message;
    }
}

// Forwards a button's clicked() to a function; Qt connects signals found at run time only to
// real slots.
class PressRelay : public QObject {
    Q_OBJECT
public:
    PressRelay(QObject* context, std::function<void()> action)
        : QObject(context), action_(std::move(action)) {}

public slots:
    void fire() { guarded(this, action_); }

private:
    std::function<void()> action_;
};

} // namespace

void setFailureReporter(FailureReporter installed) {
    reporter() = std::move(installed);
}

void reportFailure(const QObject* where, const std::exception& failure) noexcept {
    report(where, QString::fromUtf8(failure.what()));
}

void reportFailure(const QObject* where) noexcept {
    report(where, QStringLiteral("An unexpected error stopped this action."));
}

void onPress(QQuickItem& button, QObject* context, std::function<void()> action) {
    if (button.metaObject()->indexOfSignal("clicked()") < 0) {
        throw LayoutError("A widget of the layout file that should be a button cannot be clicked.");
    }
    auto* relay = new PressRelay(context, std::move(action));
    QObject::connect(&button, SIGNAL(clicked()), relay, SLOT(fire()));
}

} // namespace tollivar::ui

#include "Guard.moc"
