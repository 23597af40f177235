#pragma once

#include "entries/Entry.h"
#include "vault/ListOrder.h"

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace tollivar::ui {

// The entries of the list screen in stored order or by title, narrowed by a filter. Rows are made
// by the view only as they scroll into sight, so a vault of any size lists at once; an entry is cut
// into its fields only when it is opened or copied from.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, UserNameRole, StoredRowRole, UnverifiedRole };

    using QAbstractListModel::QAbstractListModel;
    ~EntryListModel() override;

    // Takes the records in place of the ones it had, which it wipes; the filter stays.
    // unverified: the stored positions of entries that lie where the entries file was
    // changed outside Tollivar, marked in their rows.
    void reset(std::vector<std::string> records, const std::vector<std::size_t>& unverified = {});
    // Shows only the entries whose title or user name holds text, in any letter case; an
    // empty text shows them all. Stored texts are ASCII, so only ASCII letters fold.
    void setFilter(const QString& text);
    const QString& filter() const { return filter_; }
    // Shows the rows in this order; the filter stays.
    void setOrder(tollivar::ListOrder order);
    tollivar::ListOrder order() const { return order_; }

    // The stored position of a shown row, or -1.
    int storedRow(int row) const;
    // The row of a stored position, else the first shown after it in the order shown, else
    // the last row; -1 when none.
    int rowAtOrAfter(int storedRow) const;
    // The fields of the entry at a stored position.
    FieldList entry(int storedRow) const;
    const std::vector<std::string>& records() const { return records_; }

    static std::string_view userNameOf(std::string_view record);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void arrange();
    void narrow();

    std::vector<std::string> records_;
    std::vector<char> unverified_; // a flag a stored position
    std::vector<int> shown_;
    std::vector<std::size_t> listed_; // stored positions in the order shown
    std::vector<std::size_t> rank_;   // a stored position's place in listed_
    tollivar::ListOrder order_ = tollivar::ListOrder::Stored;
    QString filter_;
    std::string needle_;
};

} // namespace tollivar::ui
