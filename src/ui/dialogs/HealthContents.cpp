/*
 * Turns an audit report into the rows of a list and a choice in that list back into an entry.
 * setReport() keeps only the findings that need attention, views read them through data(), and
 * open_entry() emits the stored position of the chosen row. Titles and verdicts are wiped whenever
 * rows are replaced or the model goes.
 */
#include "ui/dialogs/HealthContents.h"

#include "ui/frame/Guard.h"
#include "ui/widgets/Widgets.h"

namespace tollivar::ui {

HealthModel::~HealthModel() {
    wipeRows(rows_);
}

void HealthModel::reset(const audit::Report& report) {
    std::vector<Row> rows;
    for (const audit::Finding& finding : report.findings) {
        // Rows keep the order of the report, but their number is smaller than that of the
        // findings: with 10 findings of which 3 need attention, count() is 3 and audited() is 10.
        if (finding.needsAttention()) {
            rows.push_back({QString::fromStdString(report.title(finding)),
                            QString::fromStdString(audit::verdict(report, finding)),
                            static_cast<int>(finding.strength.score),
                            static_cast<int>(finding.position)});
        }
    }
    replaceRows(std::move(rows));
}

void HealthModel::clear() {
    replaceRows({});
}

void HealthModel::replaceRows(std::vector<Row> rows) {
    beginResetModel();
    // After the swap the parameter holds the old rows, which are wiped once endResetModel() has
    // told the views to drop them.
    rows_.swap(rows);
    endResetModel();
    wipeRows(rows);
}

void HealthModel::wipeRows(std::vector<Row>& rows) noexcept {
    for (Row& row : rows) {
        wipe(row.title);
        wipe(row.verdict);
    }
}

int HealthModel::position(int row) const {
    // A row number is not a stored position: if the rows hold positions 7 and 2, row 1 gives 2.
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].position : -1;
}

int HealthModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant HealthModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case TitleRole:
        return row.title;
    case VerdictRole:
        return row.verdict;
    case ScoreRole:
        return row.score;
    default:
        return {};
    }
}

QHash<int, QByteArray> HealthModel::roleNames() const {
    return {{TitleRole, QByteArrayLiteral("title")},
            {VerdictRole, QByteArrayLiteral("verdict")},
            {ScoreRole, QByteArrayLiteral("score")}};
}

} // namespace tollivar::ui

void Password_Health::setReport(const tollivar::audit::Report& report) {
    rows_.reset(report);
    // Set before the signal, since count and audited share it and are read again together.
    audited_ = static_cast<int>(report.findings.size());
    emit reportChanged();
}

void Password_Health::wipeSecrets() {
    rows_.clear();
    audited_ = 0;
    emit reportChanged();
}

void Password_Health::open_entry(int row) {
    tollivar::ui::guarded(this, [this, row] {
        if (const int at = position(row); at >= 0) {
            emit chosen(at);
        }
    });
}
