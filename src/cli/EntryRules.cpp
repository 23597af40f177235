#include "cli/EntryRules.h"

#include "cipher/Alphabet.h"
#include "cipher/Crypto.h"
#include "cipher/Text.h"
#include "cli/Status.h"
#include "passgen/PassGen.h"

#include <QChar>
#include <QList>
#include <QString>

namespace tollivar::cli {

namespace {

constexpr std::size_t PasswordField = 2;

} // namespace

int generatorSize(std::string_view text) {
    if (PassGen::PassCheck(text)) {
        throw Refusal("The password size must be a whole number from 8 to 50.");
    }
    // PassCheck takes the digits of any script, so they are read by their value.
    int size = 0;
    const QList<uint> points = QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4();
    for (const uint point : points) {
        size = size * 10 + QChar::digitValue(point);
    }
    return size;
}

void requireAddable(const FieldList& entry, const Key& key) {
    const std::string_view title = entry.at(0);
    if (PassGen::DescriptionCheck(title, key)) {
        const std::size_t length = text::codePointCount(title);
        if (length < 3 || length > 30) {
            throw Refusal("The title must have 3 to 30 characters.");
        }
        throw Refusal("An entry titled \"" + std::string(title) +
                      "\" exists already, whatever the letter case.");
    }
    if (entry.at(PasswordField).empty()) {
        throw Refusal("The password must not be empty.");
    }
}

void requireStorableText(std::string_view what, std::string_view text, bool secret) {
    if (std::string problem = unstorableTextMessage(what, text, secret); !problem.empty()) {
        throw Refusal(std::move(problem));
    }
}

void requireStorableEntry(const FieldList& entry) {
    static constexpr const char* Names[] = {"title", "user name", "password", "notes"};
    for (std::size_t i = 0; i < entry.size() && i < std::size(Names); ++i) {
        requireStorableText(Names[i], entry[i], i == PasswordField);
    }
}

FieldList dialogFields(const FieldList& entry) {
    FieldList four(entry.begin(), entry.begin() + std::min<std::ptrdiff_t>(4, entry.size()));
    four.resize(4);
    return four;
}

void wipeFields(FieldList& fields) noexcept {
    for (std::string& field : fields) {
        crypto::wipe(field);
    }
}

} // namespace tollivar::cli
