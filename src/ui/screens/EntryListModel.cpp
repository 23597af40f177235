/*
 * Serves stored records to a list view, giving out titles through data() and whole entries through
 * entry(). The records are wiped whenever they are replaced or the model goes.
 */
#include "ui/screens/EntryListModel.h"

#include "platform/Crypto.h"

namespace tollivar::ui {

EntryListModel::~EntryListModel() {
    crypto::wipe(records_);
}

void EntryListModel::reset(std::vector<std::string> records) {
    beginResetModel();
    // Wiped before the move, which could otherwise free the old texts with their contents intact.
    crypto::wipe(records_);
    records_ = std::move(records);
    endResetModel();
}

FieldList EntryListModel::entry(int row) const {
    // A row out of range gives an empty list.
    if (row < 0 || static_cast<std::size_t>(row) >= records_.size()) {
        return {};
    }
    return splitFields(records_[static_cast<std::size_t>(row)]);
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (role != TitleRole || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const std::string_view title = titleOf(records_[static_cast<std::size_t>(index.row())]);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

QHash<int, QByteArray> EntryListModel::roleNames() const {
    return {{TitleRole, QByteArrayLiteral("title")}};
}

} // namespace tollivar::ui
