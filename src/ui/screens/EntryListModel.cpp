/*
 * Feeds a list view from raw record strings, ordering and filtering index vectors instead of
 * moving the records. reset and setOrder run arrange, which puts the stored positions into
 * listed_, and then narrow, which copies those that match the filter into shown_; setFilter needs
 * only narrow. All three work between beginResetModel and endResetModel. A row is a place in
 * shown_, while a stored position is a place in records_ and survives sorting and filtering.
 */
#include "ui/screens/EntryListModel.h"

#include "cipher/Alphabet.h"
#include "platform/Crypto.h"

#include <algorithm>

namespace tollivar::ui {

namespace {

char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// needle is folded already.
bool holds(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) {
        return false;
    }
    // Only the text side is folded during the comparison, so a needle with capital letters would
    // never match them.
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return folded(a) == b; }) != text.end();
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

EntryListModel::~EntryListModel() {
    crypto::wipe(records_);
}

// Takes the title off, skips the separator and reads the next field the same way. A record that is
// all title gives an empty view. The result points into record and lives no longer than it does.
std::string_view EntryListModel::userNameOf(std::string_view record) {
    const std::string_view title = titleOf(record);
    return title.size() < record.size()
               ? titleOf(record.substr(title.size() + FieldSeparator.size()))
               : std::string_view();
}

void EntryListModel::reset(std::vector<std::string> records,
                           const std::vector<std::size_t>& unverified) {
    beginResetModel();
    // Wiped before the assignment, which would otherwise free the old strings with their text
    // still in memory.
    crypto::wipe(records_);
    records_ = std::move(records);
    unverified_.assign(records_.size(), 0);
    for (const std::size_t place : unverified) {
        // A position past the end is ignored: with three records, {1, 7} marks only the second.
        if (place < unverified_.size()) {
            unverified_[place] = 1;
        }
    }
    arrange();
    narrow();
    endResetModel();
}

void EntryListModel::setOrder(tollivar::ListOrder order) {
    if (order == order_) {
        return;
    }
    beginResetModel();
    order_ = order;
    arrange();
    narrow();
    endResetModel();
}

// Makes rank_ the inverse of listed_: a listed_ of {2, 0, 1} gives a rank_ of {1, 2, 0}. Must run
// again whenever the records or the order change, and before narrow.
void EntryListModel::arrange() {
    listed_ = tollivar::listed(records_, order_);
    rank_.assign(listed_.size(), 0);
    for (std::size_t place = 0; place < listed_.size(); ++place) {
        rank_[listed_[place]] = place;
    }
}

void EntryListModel::setFilter(const QString& text) {
    if (text == filter_) {
        return;
    }
    beginResetModel();
    filter_ = text;
    const QByteArray utf8 = text.toUtf8();
    needle_.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    std::transform(needle_.begin(), needle_.end(), needle_.begin(), folded);
    narrow();
    endResetModel();
}

// Walks listed_ rather than records_, so shown_ is in rising rank, which the binary search in
// rowAtOrAfter relies on.
void EntryListModel::narrow() {
    shown_.clear();
    shown_.reserve(records_.size());
    for (const std::size_t i : listed_) {
        const std::string_view record = records_[i];
        if (needle_.empty() || holds(titleOf(record), needle_) ||
            holds(userNameOf(record), needle_)) {
            shown_.push_back(static_cast<int>(i));
        }
    }
}

int EntryListModel::storedRow(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < shown_.size()
               ? shown_[static_cast<std::size_t>(row)]
               : -1;
}

// With listed_ {2, 0, 1} and position 0 filtered out, shown_ is {2, 1}. Asked for 0, whose rank is
// 1, the search passes position 2 with rank 0 and stops at position 1 with rank 2, which is row 1.
int EntryListModel::rowAtOrAfter(int storedRow) const {
    if (shown_.empty()) {
        return -1;
    }
    // A negative position gives the first row, one past the records the last.
    if (storedRow < 0 || static_cast<std::size_t>(storedRow) >= rank_.size()) {
        return storedRow < 0 ? 0 : static_cast<int>(shown_.size()) - 1;
    }
    const std::size_t rank = rank_[static_cast<std::size_t>(storedRow)];
    const auto at =
        std::lower_bound(shown_.begin(), shown_.end(), rank, [this](int row, std::size_t r) {
            return rank_[static_cast<std::size_t>(row)] < r;
        });
    return at == shown_.end() ? static_cast<int>(shown_.size()) - 1
                              : static_cast<int>(at - shown_.begin());
}

FieldList EntryListModel::entry(int storedRow) const {
    if (storedRow < 0 || static_cast<std::size_t>(storedRow) >= records_.size()) {
        return {};
    }
    return splitFields(records_[static_cast<std::size_t>(storedRow)]);
}

// The list is flat, so a valid parent has no rows.
int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

// Reads the record through its stored position, since the row alone says nothing about where it
// lies. A row outside shown_ gives an invalid QVariant.
QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    const int stored = index.isValid() ? storedRow(index.row()) : -1;
    if (stored < 0) {
        return {};
    }
    const std::string_view record = records_[static_cast<std::size_t>(stored)];
    switch (role) {
    case TitleRole:
        return toQString(titleOf(record));
    case UserNameRole:
        return toQString(userNameOf(record));
    case StoredRowRole:
        return stored;
    case UnverifiedRole:
        return unverified_[static_cast<std::size_t>(stored)] != 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> EntryListModel::roleNames() const {
    return {{TitleRole, QByteArrayLiteral("title")},
            {UserNameRole, QByteArrayLiteral("userName")},
            {StoredRowRole, QByteArrayLiteral("storedRow")},
            {UnverifiedRole, QByteArrayLiteral("unverified")}};
}

} // namespace tollivar::ui
