#pragma once

#include "ui/frame/Clock.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <cstdint>

class QQmlEngine;

namespace tollivar::ui {

class Clipboard;

// Tells of every copy of the clipboard in a short notice over the window: "Password copied.
// The clipboard clears in 30 seconds.", counting down while it shows, and "Clipboard
// cleared." once the copy is taken off. It names what was copied, never the text.
class CopyNotice : public QObject {
    Q_OBJECT
public:
    static constexpr double CopiedSeconds = 5.0;
    static constexpr double ClearedSeconds = 3.0;

    // Shows itself in host, which owns it, above everything else there: in the window's
    // content item, over the layer of the dialogs too. Throws LayoutError when its layout
    // does not load.
    CopyNotice(QQmlEngine& engine, QQuickItem& host, Clipboard& clipboard);

    // What the notice says now; empty while it is hidden.
    QString text() const;
    bool isShown() const;

private:
    static QString copiedText(const QString& what, int secondsLeft);
    void copied(const QString& what, double seconds);
    void copiedNothing(const QString& what);
    void cleared();
    void show(const QString& text, double seconds);
    void hide();
    // Rewrites the count each time a whole second has gone.
    void tick(std::uint64_t mine);
    int secondsLeft() const;

    Clock clock_;
    QPointer<QQuickItem> shown_;
    QString what_;
    std::int64_t clearsAt_ = 0;
    std::int64_t hidesAt_ = 0;
    std::uint64_t generation_ = 0; // a newer notice outlives the watches of an older one
};

} // namespace tollivar::ui
