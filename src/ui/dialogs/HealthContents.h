#pragma once

#include "entries/Audit.h"
#include "entries/Strength.h"
#include "ui/frame/Content.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace tollivar::ui {

// The rows of the Password Health dialog: the entries that need attention, worst first, each
// with its place in stored order. Titles and the audit's words only, never a password.
class HealthModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Unnamed: how many entries sharing the password the verdict leaves unnamed.
    enum Role { TitleRole = Qt::UserRole + 1, VerdictRole, ScoreRole, UnnamedRole };

    using QAbstractListModel::QAbstractListModel;
    ~HealthModel() override;

    void reset(const audit::Report& report);
    // No rows; the texts of the rows it had are wiped.
    void clear();
    // The entry's position in stored order; -1 for a row that is not there.
    int position(int row) const;
    // The verdict naming every entry that shares the password; empty for a row not there.
    QString wholeVerdict(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString title;
        QString verdict;
        int score = 0;
        int position = 0;
        int unnamed = 0;
        // In report_.findings.
        std::size_t finding = 0;
    };
    // Replaces the rows, then wipes the texts of the old ones, which the views have let go.
    void replaceRows(std::vector<Row> rows);
    static void wipeRows(std::vector<Row>& rows) noexcept;

    std::vector<Row> rows_;
    // Titles and findings, for a whole verdict when it is asked for.
    audit::Report report_;
};

} // namespace tollivar::ui

// The content of "Password Health": the entries whose passwords need attention, as the
// audit lists them. Choosing one asks the opener for that entry's dialog.
class Password_Health : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* entries READ entries CONSTANT)
    // The entries that need attention, and all the entries audited.
    Q_PROPERTY(int count READ count NOTIFY reportChanged)
    Q_PROPERTY(int audited READ audited NOTIFY reportChanged)
    // A weak master password, listed before the entries; its score is -1 when it is strong
    // enough or unknown (a handle made from a key alone), and then it is not listed.
    Q_PROPERTY(int masterScore READ masterScore NOTIFY masterChanged)
    Q_PROPERTY(QString masterVerdict READ masterVerdict NOTIFY masterChanged)
public:
    using Content::Content;

    void setReport(const tollivar::audit::Report& report);

    QAbstractItemModel* entries() { return &rows_; }
    int count() const { return rows_.rowCount(); }
    int audited() const { return audited_; }
    // The stored position of the entry in a row.
    int position(int row) const { return rows_.position(row); }

    // The master password as judged at sign-in, or in a change since.
    void setMasterPasswordScore(std::optional<tollivar::strength::Score> score);
    int masterScore() const { return masterScore_; }
    QString masterVerdict() const;

    Q_INVOKABLE void open_entry(int row);
    // The master password's row was chosen.
    Q_INVOKABLE void change_master_password() { emit masterPasswordChosen(); }
    // A row's verdict with every entry that shares its password named, however many: asked for
    // row by row, as thousands may share one.
    Q_INVOKABLE QString whole_verdict(int row) const { return rows_.wholeVerdict(row); }

    // Leaves no rows.
    void wipeSecrets() override;

signals:
    void reportChanged();
    // The entry at this position in stored order was chosen.
    void chosen(int position);
    void masterChanged();
    void masterPasswordChosen();

private:
    tollivar::ui::HealthModel rows_;
    int audited_ = 0;
    int masterScore_ = -1;
};
