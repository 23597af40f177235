/*
 * Cuts a record text into its fields and joins them again, matches records by title or by all
 * fields, and turns line breaks in notes to and from their stored form. splitFields undoes
 * joinFields only while no field holds FieldSeparator; recordEquals keeps to the same rule.
 */
#include "entries/Entry.h"

#include "cipher/Alphabet.h"
#include "platform/Text.h"

#include <algorithm>

namespace tollivar {

FieldList splitFields(std::string_view record) {
    const auto pieces = text::split(record, FieldSeparator);
    return FieldList(pieces.begin(), pieces.end());
}

std::string joinFields(const FieldList& fields) {
    // Sized once, so that no partial copy of the record, password and all, is freed unwiped
    // as it grows.
    std::size_t size = fields.empty() ? 0 : (fields.size() - 1) * FieldSeparator.size();
    for (const std::string& field : fields) {
        size += field.size();
    }
    std::string record;
    record.reserve(size);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            record += FieldSeparator;
        }
        record += fields[i];
    }
    return record;
}

std::string_view titleOf(std::string_view record) {
    return record.substr(0, record.find(FieldSeparator));
}

TitledIgnoringCase::TitledIgnoringCase(std::string_view title) : lowered_(text::lowerCase(title)) {}

bool TitledIgnoringCase::operator()(std::string_view record) const {
    return text::lowerCase(titleOf(record)) == lowered_;
}

bool recordEquals(std::string_view record, const FieldList& fields) {
    // Cut pieces never hold the separator, so a field that does matches nothing; otherwise
    // the lists are equal exactly when the joined texts are, which spares cutting records.
    for (const std::string& field : fields) {
        if (field.find(FieldSeparator) != std::string::npos) {
            return false;
        }
    }
    // Even an empty record cuts into one empty piece, so a list of none equals no record.
    if (fields.empty()) {
        return false;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            if (record.substr(at, FieldSeparator.size()) != FieldSeparator) {
                return false;
            }
            at += FieldSeparator.size();
        }
        // at moves only past text that has matched, so it stays within the record and substr
        // cannot throw; a record that ends early gives a shorter piece, which differs.
        if (record.substr(at, fields[i].size()) != fields[i]) {
            return false;
        }
        at += fields[i].size();
    }
    // Text left over means a longer last field or further fields.
    return at == record.size();
}

std::string notesShown(std::string_view stored) {
    std::string shown(stored);
    std::replace(shown.begin(), shown.end(), StoredLineBreak, '\n');
    return shown;
}

std::string notesStored(std::string_view shown) {
    std::string stored;
    stored.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\r') {
            // CRLF is one break: "a\r\n\rb" is stored with two, one for the pair and one for the
            // lone CR.
            if (i + 1 < shown.size() && shown[i + 1] == '\n') {
                ++i;
            }
            stored += StoredLineBreak;
        } else if (shown[i] == '\n') {
            stored += StoredLineBreak;
        } else {
            stored += shown[i];
        }
    }
    return stored;
}

} // namespace tollivar
