#include "ui/frame/CopyNotice.h"

#include "ui/frame/Clipboard.h"
#include "ui/widgets/Widgets.h"

#include <QQuickItem>

#include <algorithm>

namespace tollivar::ui {

CopyNotice::CopyNotice(QQmlEngine& engine, QQuickItem& host, Clipboard& clipboard)
    : QObject(&host) {
    QQuickItem* shown = createItem(engine, "CopyNotice.qml", host, {}, "The copy notice");
    // Drawn in host, but dies with the notice.
    shown->setParent(this);
    shown_ = shown;
    connect(&clipboard, &Clipboard::copied, this, &CopyNotice::copied);
    connect(&clipboard, &Clipboard::cleared, this, &CopyNotice::cleared);
    connect(&clipboard, &Clipboard::copiedNothing, this, &CopyNotice::copiedNothing);
}

QString CopyNotice::copiedText(const QString& what, int secondsLeft) {
    return QStringLiteral("%1 copied. The clipboard clears in %2 %3.")
        .arg(what, QString::number(secondsLeft),
             secondsLeft == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
}

QString CopyNotice::text() const {
    return isShown() ? shown_->property("text").toString() : QString();
}

bool CopyNotice::isShown() const {
    return shown_ && shown_->isVisible();
}

void CopyNotice::copied(const QString& what, double seconds) {
    what_ = what;
    clearsAt_ = clock_.now() + static_cast<std::int64_t>(seconds * 1000.0);
    show(copiedText(what_, secondsLeft()), std::min(seconds, CopiedSeconds));
}

void CopyNotice::copiedNothing(const QString& what) {
    what_.clear();
    // "Generated password" reads "The generated password is empty".
    const QString named = what.isEmpty() ? what : what.front().toLower() + what.mid(1);
    show(QStringLiteral("The %1 is empty; the clipboard now holds nothing.").arg(named),
         CopiedSeconds);
}

void CopyNotice::cleared() {
    what_.clear();
    show(QStringLiteral("Clipboard cleared."), ClearedSeconds);
}

void CopyNotice::show(const QString& text, double seconds) {
    if (!shown_) {
        return;
    }
    const std::uint64_t mine = ++generation_;
    hidesAt_ = clock_.now() + static_cast<std::int64_t>(seconds * 1000.0);
    shown_->setProperty("text", text);
    shown_->setVisible(true);
    tick(mine);
}

void CopyNotice::hide() {
    if (shown_) {
        shown_->setVisible(false);
        shown_->setProperty("text", QString());
    }
}

int CopyNotice::secondsLeft() const {
    // Rounded up: it says "1 second" until the very end, never "0 seconds".
    const std::int64_t left = std::max<std::int64_t>(0, clearsAt_ - clock_.now());
    return static_cast<int>((left + 999) / 1000);
}

void CopyNotice::tick(std::uint64_t mine) {
    if (mine != generation_ || !shown_) {
        return;
    }
    const std::int64_t now = clock_.now();
    if (now >= hidesAt_) {
        hide();
        return;
    }
    if (!what_.isEmpty()) {
        shown_->setProperty("text", copiedText(what_, secondsLeft()));
    }
    // Next when the count drops by one, or when the notice goes, whichever is first. Watches:
    // a notice on screen keeps no test or start-up waiting for the clock to go idle.
    std::int64_t next = hidesAt_ - now;
    if (!what_.isEmpty()) {
        const std::int64_t toNextSecond = (clearsAt_ - now) % 1000;
        if (toNextSecond > 0) {
            next = std::min(next, toNextSecond);
        } else {
            next = std::min<std::int64_t>(next, 1000);
        }
    }
    clock_.watch(
        this, [this, mine] { tick(mine); }, static_cast<double>(next) / 1000.0);
}

} // namespace tollivar::ui
