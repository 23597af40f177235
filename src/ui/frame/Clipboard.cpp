#include "ui/frame/Clipboard.h"

#include "ui/widgets/Widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tollivar::ui {

namespace {

// KDE's convention; other clipboard managers that know it skip their history for the text.
constexpr const char* PasswordManagerHint = "x-kde-passwordManagerHint";

} // namespace

Clipboard::Clipboard(QObject* parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::aboutToQuit, this, &Clipboard::clearIfOurs);
}

Clipboard& Clipboard::instance() {
    // Parented to the application so that it dies with it, after aboutToQuit.
    static Clipboard* clipboard = new Clipboard(qGuiApp);
    return *clipboard;
}

void Clipboard::copy(const QString& text, const QString& what, std::optional<double> clearAfter) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(PasswordManagerHint), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
    wipe(copied_);
    if (text.isEmpty()) {
        // Nothing of ours to take off later: older timers find nothing to clear.
        holding_ = false;
        ++generation_;
        emit copiedNothing(what);
        return;
    }
    copied_ = text;
    holding_ = true;
    const quint64 mine = ++generation_;
    const double seconds = clearAfter.value_or(lifetime_);
    // A watch: the clock sleeps until then rather than ticking every frame.
    clock_.watch(
        this,
        [this, mine] {
            if (mine == generation_) {
                clearIfOurs();
            }
        },
        seconds);
    emit copied(what, seconds);
}

void Clipboard::clearIfOurs() {
    if (!holding_) {
        return;
    }
    holding_ = false;
    // Something the user copied since stays, and no notice says the clipboard was emptied.
    const bool ours = QGuiApplication::clipboard()->text() == copied_;
    if (ours) {
        QGuiApplication::clipboard()->clear();
    }
    wipe(copied_);
    if (ours) {
        emit cleared();
    }
}

QString Clipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

} // namespace tollivar::ui
