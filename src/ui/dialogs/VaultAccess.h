#pragma once

#include "entries/Entry.h"
#include "entries/Rules.h"
#include "ui/frame/Dialog.h"
#include "vault/Vault.h"

#include <QObject>
#include <QString>

#include <functional>

class QQuickItem;
class Screen_Manager;

// How the screens and the dialogs reach the vault under the signed-in user's key, and how they tell
// the user when it cannot be done.
namespace tollivar::ui {

// The vault signed in to; throws Error when nobody is signed in.
Vault& vault();

// Puts a fresh password of the generator's options on this computer into input, as if typed;
// throws Error when nobody is signed in or the options are refused.
void generateInto(QQuickItem& input);

// The generator's length as this computer remembers it for the signed-in vault, and the
// keeping of a new one.
int generatorLength();
void rememberGeneratorLength(int length);

// Runs body; a failure of the vault or its cipher opens a result dialog that says what went
// wrong and to sign in again, and gives false. Other failures go on up.
bool vaultCall(const QObject* where, const std::function<void()>& body);

// False, with a result dialog naming the field and the character, when a text of the entry
// holds a character the cipher cannot store. A field may keep what stored (the entry as read)
// held: see rules::storableEntryRule.
bool storable(const QObject* where, const FieldList& entry, const FieldList* stored = nullptr);

// The same dialog for a refusal of that rule that the vault gave.
void reportNotStorable(const QObject* where, const rules::Verdict& verdict);

} // namespace tollivar::ui
