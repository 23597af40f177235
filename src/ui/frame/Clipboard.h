#pragma once

#include "ui/frame/Clock.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tollivar::ui {

// The system clipboard as the screens use it: what they copy is marked secret for clipboard
// managers and taken off again after a while, unless the user has copied something else since.
class Clipboard : public QObject {
    Q_OBJECT
public:
    static constexpr double ClearAfterSeconds = 30.0;

    // The one clipboard of the program; it clears what it put there when the program quits.
    static Clipboard& instance();

    // Puts text on the clipboard and schedules its removal after clearAfter seconds, by
    // default the lifetime set for copies. what names it for the user ("Password"), never
    // the text itself.
    void copy(const QString& text, const QString& what,
              std::optional<double> clearAfter = std::nullopt);
    void setLifetime(double seconds) { lifetime_ = seconds; }
    double lifetime() const { return lifetime_; }
    // Empties the clipboard when it still holds the text copied last.
    void clearIfOurs();

    QString text() const;

signals:
    // A copy was made: what it was, and in how many seconds it goes.
    void copied(const QString& what, double clearAfterSeconds);
    // What was to be copied was empty: the clipboard now holds nothing, and no timer runs.
    void copiedNothing(const QString& what);
    // What was copied has been taken off the clipboard again; not when something copied
    // since had already replaced it.
    void cleared();

private:
    explicit Clipboard(QObject* parent = nullptr);

    Clock clock_;
    QString copied_;
    double lifetime_ = ClearAfterSeconds;
    bool holding_ = false;
    quint64 generation_ = 0; // a newer copy outlives the timer of an older one
};

} // namespace tollivar::ui
