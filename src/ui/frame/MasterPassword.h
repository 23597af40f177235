#pragma once

#include "entries/Entry.h"
#include "vault/Vault.h"

#include <QObject>

#include <optional>
#include <string>

// The signed-in user's secrets, process-wide and touched only on the event thread.

// The typed master password, and only while the master key is derived from it at sign-in.
extern std::string Master_Password;

namespace tollivar::ui {

// The vault signed in to, from the sign-in to the sign-out; absent otherwise. It holds the
// master key, which nothing reaches but through it.
std::optional<Vault>& signedInVault();

// The parent of what deferred work keeps of the signed-in user's texts, such as the texts
// it took from a dialog that closed before it ran. The sign-out deletes its children.
QObject& signedInWork();

// Texts that deferred work keeps, as a child of signedInWork(): wiped when the work deletes
// them or at the sign-out, whichever comes first. As the context of a clock call they also
// keep the call from running after a sign-out, when there is no vault to run it on.
class HeldTexts : public QObject {
public:
    explicit HeldTexts(FieldList held);
    ~HeldTexts() override;

    FieldList texts;
};

// The sign-out's part in what the frame keeps: the vault, whose key is wiped as it goes, the
// typed master password should a sign-in have left it, and every HeldTexts.
void forgetSignedIn();

} // namespace tollivar::ui
