#pragma once

#include "ui/frame/Content.h"
#include "ui/frame/Dialog.h"
#include "vault/Vault.h"

#include <QString>

// Vault files that fail their check, as the desktop program tells them: a dialog a sentence,
// which accepts the files as they are or, where they do not open whole, repairs the vault.
namespace tollivar::ui {

// The notice of files that failed their check, for the sign-in of where's screen manager: each
// sentence opens a "Vault Files Changed" dialog at the next frame, unless the user signed out
// by then, so that it never opens inside the code of the dialog whose vault call told it.
CheckNotice changedFilesNotice(const QObject* where);

// That dialog: the sentence, Close, and Accept Files, which takes the signed-in vault's files as
// they are now and says so; where they do not open whole, Repair instead.
Dialog* openFilesChanged(Screen_Manager& manager, const QString& sentence);

} // namespace tollivar::ui

// "Repair Vault": what the repair keeps and leaves out, and the master password, which the
// credentials are written anew with. A wrong one is said in the dialog; Repair closes it and
// says where the damaged files went.
class Repair_Vault : public tollivar::ui::RefusalContent {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* p MEMBER p_)
    Q_PROPERTY(QString plan READ plan NOTIFY planChanged)
public:
    using RefusalContent::RefusalContent;

    QString plan() const { return plan_; }
    Q_INVOKABLE void repair();
    void wipeSecrets() override;

    // Opens the dialog with the signed-in vault's repair plan; says so instead when there is
    // nothing to repair.
    static void open(Screen_Manager& manager);

signals:
    void planChanged();

private:
    QQuickItem* p_ = nullptr;
    QString plan_;
};
