/*
 * Presents a password audit as a list of the entries that need attention. setReport hands the
 * report to the model, which builds one row for each such finding and keeps a copy of the report,
 * so that wholeVerdict can later name every entry sharing a password. Rows and report must come
 * from the same audit, as a row refers to its finding by index. Texts are wiped when replaced,
 * cleared or destroyed.
 */
#include "ui/dialogs/HealthContents.h"

#include "platform/Crypto.h"
#include "ui/frame/Guard.h"
#include "ui/widgets/Widgets.h"

#include <limits>

namespace tollivar::ui {

namespace {

// The verdict names this many of the entries that share a password; the rest on demand.
constexpr std::size_t NamedAtFirst = 10;

void wipeReport(audit::Report& report) noexcept {
    // The titles are wiped while the report still holds them; the assignment alone would just
    // release their memory.
    crypto::wipe(report.titles);
    report = audit::Report();
}

} // namespace

HealthModel::~HealthModel() {
    wipeRows(rows_);
    wipeReport(report_);
}

void HealthModel::reset(const audit::Report& report) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const audit::Finding& finding = report.findings[i];
        if (finding.needsAttention()) {
            // The entry itself is not counted. A group of 14 has 13 others: ten are named and
            // three reported as unnamed; a group of 11 leaves none unnamed.
            const std::size_t others =
                finding.reused() ? report.groups.at(finding.group).size() - 1 : 0;
            // The last value, i, is the finding's index in the report. It differs from the row
            // number once a finding is skipped: if only finding 2 needs attention, row 0 holds 2.
            rows.push_back(
                {QString::fromStdString(report.title(finding)),
                 QString::fromStdString(audit::verdict(report, finding, NamedAtFirst)),
                 static_cast<int>(finding.strength.score), static_cast<int>(finding.position),
                 static_cast<int>(others > NamedAtFirst ? others - NamedAtFirst : 0), i});
        }
    }
    replaceRows(std::move(rows));
    wipeReport(report_);
    report_ = report;
}

void HealthModel::clear() {
    replaceRows({});
    wipeReport(report_);
}

QString HealthModel::wholeVerdict(int row) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    const audit::Finding& finding =
        report_.findings.at(rows_[static_cast<std::size_t>(row)].finding);
    // The largest limit leaves no name out, unlike the verdict kept in the row.
    std::string said = audit::verdict(report_, finding, std::numeric_limits<std::size_t>::max());
    crypto::WipeOnExit wipeSaid(said);
    return QString::fromStdString(said);
}

void HealthModel::replaceRows(std::vector<Row> rows) {
    beginResetModel();
    // After the swap, rows holds the old ones. They are wiped once the reset has ended and views
    // have been told to read anew.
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
    // The entry's position from the audit, not its place in this list; -1 when there is no such
    // row.
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].position : -1;
}

int HealthModel::rowCount(const QModelIndex& parent) const {
    // A flat list: Qt asks with a valid parent for the children of a row, and there are none.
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
    case UnnamedRole:
        return row.unnamed;
    default:
        return {};
    }
}

QHash<int, QByteArray> HealthModel::roleNames() const {
    return {{TitleRole, QByteArrayLiteral("title")},
            {VerdictRole, QByteArrayLiteral("verdict")},
            {ScoreRole, QByteArrayLiteral("score")},
            {UnnamedRole, QByteArrayLiteral("unnamed")}};
}

} // namespace tollivar::ui

void Password_Health::setReport(const tollivar::audit::Report& report) {
    rows_.reset(report);
    // Counts the findings without fault too, so it can exceed the number of rows.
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

void Password_Health::setMasterPasswordScore(std::optional<tollivar::strength::Score> score) {
    // -1 stands both for no score and for one that is good enough; in either case there is nothing
    // to say. Other values are weak scores, which masterVerdict can cast back.
    const int weak = score && *score < tollivar::strength::Enough ? static_cast<int>(*score) : -1;
    if (weak != masterScore_) {
        masterScore_ = weak;
        emit masterChanged();
    }
}

QString Password_Health::masterVerdict() const {
    if (masterScore_ < 0) {
        return {};
    }
    // The audit's own words, as the command line prints them.
    const auto finding = tollivar::audit::masterPasswordFinding(
        static_cast<tollivar::strength::Score>(masterScore_));
    return finding ? QString::fromStdString(finding->advice) : QString();
}
