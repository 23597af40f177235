#pragma once

#include "entries/Entry.h"

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace tollivar::ui {

// The entries of the list screen in stored order. Rows are made by the view only as they
// scroll into sight, so a vault of any size lists at once; an entry is cut into its fields
// only when its button is pressed.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;
    ~EntryListModel() override;

    // Takes the records in place of the ones it had, which it wipes.
    void reset(std::vector<std::string> records);
    FieldList entry(int row) const;
    const std::vector<std::string>& records() const { return records_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<std::string> records_;
};

} // namespace tollivar::ui
