#pragma once

#include "ui/frame/Content.h"

#include <QAbstractListModel>

#include <string>
#include <string_view>
#include <vector>

class Screen_Manager;

namespace tollivar {
class Vault;
}

namespace tollivar::ui {
class Dialog;
}

namespace tollivar::ui {

// The rows of the share chooser's tick list: every entry's title and user name in stored
// order, each ticked or not, narrowed by a filter that keeps the ticks of rows it hides.
class ShareTickModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, UserNameRole, TickedRole };

    using QAbstractListModel::QAbstractListModel;
    ~ShareTickModel() override;

    // Takes the entries' record texts; nothing is ticked and the filter stays.
    void reset(const std::vector<std::string>& records);
    // Shows only the rows whose title or user name holds text, in any letter case.
    void setFilter(const QString& text);
    // Ticks or unticks a shown row.
    void setTicked(int row, bool ticked);
    // Ticks exactly the rows whose titles the comma-separated text names.
    void tickNamed(const QString& text);
    // The ticked titles in stored order, as they are.
    std::vector<std::string> tickedTitles() const;
    // Those titles as the comma-separated text names them.
    QString tickedText() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString title;
        QString userName;
        bool ticked = false;
    };
    void narrow();

    std::vector<Row> rows_;
    std::vector<std::size_t> shown_;
    QString filter_;
};

} // namespace tollivar::ui

// The contents of the share and import dialogs.

// A second sign-in before a share or an import: the typed user name and master password must
// be those of the credentials record that the current master key opens.
class Login_Popup : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* username MEMBER username_)
    Q_PROPERTY(QQuickItem* p MEMBER p_)
    Q_PROPERTY(QQuickItem* label MEMBER label_)
public:
    static inline const QString Failed = QStringLiteral("Authentication Failed!");

    using Content::Content;

    QQuickItem* username() const { return username_; }
    QQuickItem* p() const { return p_; }
    QQuickItem* label() const { return label_; }

    // Empties the user name and the master password.
    void wipeSecrets() override;

protected:
    enum class Check { NoAccount, Refused, Accepted };
    // Empties the master password once compared; on a refusal the status label says so, in
    // error red.
    Check check();
    QQuickItem& statusLabel() const;

private:
    QQuickItem* username_ = nullptr;
    QQuickItem* p_ = nullptr;
    QQuickItem* label_ = nullptr;
};

class Login_Popup_export : public Login_Popup {
    Q_OBJECT
public:
    using Login_Popup::Login_Popup;

    // On success opens the choose-entries dialog above this one.
    Q_INVOKABLE void authenticate();
};

class Common_Password_Required;

class Login_Popup_import : public Login_Popup {
    Q_OBJECT
public:
    static constexpr double ImportDelaySeconds = 0.15;

    using Login_Popup::Login_Popup;

    // On success opens the common-password dialog above this one.
    Q_INVOKABLE void authenticate();
    // Closes the common-password dialog and imports a moment later.
    void import_process(Common_Password_Required* design, tollivar::ui::Dialog* win);
};

// Whom to share with, what, and under which common password.
class Choose_Export : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* target_username MEMBER target_username_)
    // QML property names start with a lower-case letter: the layout binds chosenEntries.
    Q_PROPERTY(QQuickItem* ChosenEntries MEMBER ChosenEntries_)
    Q_PROPERTY(QQuickItem* chosenEntries MEMBER ChosenEntries_)
    Q_PROPERTY(QQuickItem* commonpassw MEMBER commonpassw_)
    // For the layout's own use.
    Q_PROPERTY(bool selected MEMBER selected_)
    // The tick list beside the titles input; the two always name the same entries.
    Q_PROPERTY(QAbstractItemModel* entries READ entries CONSTANT)
public:
    using Content::Content;

    // Lists the vault's entries, none ticked.
    void loadEntries();

    Q_INVOKABLE void export_selected();
    Q_INVOKABLE void export_all();
    // A row of the tick list was ticked or unticked: the titles input names the ticked rows.
    Q_INVOKABLE void tick(int row, bool ticked);
    // The titles input changed: the rows it names are ticked.
    Q_INVOKABLE void titles_typed(const QString& text);
    Q_INVOKABLE void filter_entries(const QString& text);

    QAbstractItemModel* entries() { return &entries_; }

    QQuickItem* target_username() const { return target_username_; }
    QQuickItem* ChosenEntries() const { return ChosenEntries_; }
    QQuickItem* commonpassw() const { return commonpassw_; }

    // Empties the recipients, the titles and the common password.
    void wipeSecrets() override;

private:
    void share(bool chosen);

    QQuickItem* target_username_ = nullptr;
    QQuickItem* ChosenEntries_ = nullptr;
    QQuickItem* commonpassw_ = nullptr;
    bool selected_ = true;
    tollivar::ui::ShareTickModel entries_;
};

// The common password of a received share file.
class Common_Password_Required : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* commonpassw MEMBER commonpassw_)
    Q_PROPERTY(QQuickItem* submit MEMBER submit_)
public:
    using Content::Content;

    // Imports the share file for username into vault and tells how it went. Static, as the
    // content is gone with its dialog by the time the import runs.
    static void import_shared(Screen_Manager& shell, tollivar::Vault& vault,
                              std::string_view commonPassword, std::string_view username);

    QQuickItem* commonpassw() const { return commonpassw_; }
    QQuickItem* submit() const { return submit_; }

    // Empties the common password.
    void wipeSecrets() override;

private:
    QQuickItem* commonpassw_ = nullptr;
    QQuickItem* submit_ = nullptr;
};
