/*
 * Passes QML's calls on to the strength estimator, converting Qt strings on the way in and its
 * words on the way out.
 */
#include "ui/widgets/StrengthMeter.h"

#include "entries/Strength.h"
#include "platform/Crypto.h"

#include <QByteArray>

#include <algorithm>

#include <string>
#include <vector>

namespace strength = tollivar::strength;

namespace {

strength::Score clamped(int score) {
    // QML may pass any int, so it is brought into range before the cast: -1 becomes 0, and Steps
    // becomes Steps - 1.
    return static_cast<strength::Score>(std::clamp(score, 0, strength::Steps - 1));
}

} // namespace

int StrengthMeter::steps() {
    return strength::Steps;
}

int StrengthMeter::score(const QString& password, const QStringList& userWords) const {
    QByteArray text = password.toUtf8();
    // Refers to the buffer of text by pointer and length, so text must not be resized or
    // reassigned after this.
    const tollivar::crypto::CleanseOnExit wipeText(text.data(),
                                                   static_cast<std::size_t>(text.size()));
    std::vector<std::string> words;
    for (const QString& word : userWords) {
        words.push_back(word.toStdString());
    }
    // The views point into words, which must stay unchanged until the estimate is done.
    const std::vector<std::string_view> views(words.begin(), words.end());
    return static_cast<int>(
        strength::estimate(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())), views)
            .score);
}

QString StrengthMeter::word(int score) const {
    const std::string_view said = strength::word(clamped(score));
    return QString::fromUtf8(said.data(), static_cast<qsizetype>(said.size()));
}

bool StrengthMeter::enough(int score) const {
    return clamped(score) >= strength::Enough;
}
