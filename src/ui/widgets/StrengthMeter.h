#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The strength estimate for the layout's hints ("Strength" in QML): the same estimate, words
// and threshold as the audit's, so that a hint and the Password Health dialog agree.
class StrengthMeter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int steps READ steps CONSTANT)
public:
    using QObject::QObject;

    static int steps();
    // The score, 0 (very weak) to steps - 1 (very strong); userWords are the texts an attacker
    // tries first, such as the entry's title and user name.
    Q_INVOKABLE int score(const QString& password, const QStringList& userWords = {}) const;
    Q_INVOKABLE QString word(int score) const;
    // Whether a score needs no attention.
    Q_INVOKABLE bool enough(int score) const;
};
