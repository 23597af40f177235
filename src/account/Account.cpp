#include "account/Account.h"

#include "cipher/Alphabet.h"
#include "cipher/Crypto.h"
#include "cipher/Errors.h"
#include "cipher/Sealing.h"
#include "cipher/Text.h"
#include "vault/Entry.h"
#include "vault/FileHandling.h"
#include "vault/FileIO.h"
#include "vault/RecordFile.h"
#include "vault/UserKeyList.h"

namespace SignUpResponse {

bool CheckMainPassword(std::string_view usrName, std::string_view paswrd,
                       std::string_view repaswrd) {
    const std::size_t nameLength = tollivar::text::codePointCount(usrName);
    return paswrd == repaswrd && nameLength >= 8 && nameLength <= 50 &&
           tollivar::text::codePointCount(paswrd) >= 8 && paswrd != usrName &&
           usrName.find(',') == std::string_view::npos;
}

} // namespace SignUpResponse

namespace LoginScreenResponse {

bool CheckUser() {
    return tollivar::isRegularFile(FileHandling::HomeDir("Data1.dat"));
}

bool CheckCredentials(std::string_view usrName, std::string_view paswrd, const tollivar::Key& key) {
    std::vector<std::string> records;
    try {
        records = Password_Read_Write::ReadDecrypt(FileHandling::HomeDir("Data1.dat"), key);
    } catch (const std::exception&) {
        return false;
    }
    bool match = false;
    if (!records.empty()) {
        tollivar::FieldList pieces = tollivar::splitFields(records.front());
        match = pieces.size() >= 2 && pieces[0] == usrName && pieces[1] == paswrd;
        for (std::string& piece : pieces) {
            tollivar::crypto::wipe(piece);
        }
    }
    for (std::string& record : records) {
        tollivar::crypto::wipe(record);
    }
    return match;
}

} // namespace LoginScreenResponse

namespace tollivar::account {

namespace {

void requireStorableText(std::string_view what, std::string_view text, bool secret) {
    if (const std::string problem = unstorableTextMessage(what, text, secret); !problem.empty()) {
        throw VaultError(problem + " No account was created.");
    }
}

} // namespace

bool signUp(std::string_view user, std::string_view p1, std::string_view p2) {
    if (!SignUpResponse::CheckMainPassword(user, p1, p2)) {
        return false;
    }
    // Checked before anything is created, so that a refusal leaves no trace.
    requireStorableText("user name", user, false);
    requireStorableText("master password", p1, true);

    createFolder(dataFolder(), FileAccess::OwnerOnly);
    for (const char* sub : {"/Export", "/Import", "/Backup"}) {
        createFolder(exchangeFolder() + sub, FileAccess::Default);
    }

    const Key key = DeriveKey(p1);
    std::string keyListText = newUserKeyListText();
    KeyListCiphers keys(parseUserKeyList(keyListText));
    std::string credentials = std::string(user) + std::string(FieldSeparator) + std::string(p1);
    // With the key list, the line gives the password back: it is wiped too.
    std::string credentialsLine = makeRecordLine(credentials, keys);
    crypto::wipe(credentials);

    // Data1.dat last: its existence is what makes an account, so it must not stand alone.
    const std::vector<FileWrite> vault = {
        {FileHandling::HomeDir("Data2.dat"), SealText(key, keyListText), FileAccess::OwnerOnly},
        {FileHandling::HomeDir("Data3.dat"), std::string(), FileAccess::OwnerOnly},
        {FileHandling::HomeDir("Data1.dat"), SealText(key, credentialsLine), FileAccess::OwnerOnly},
    };
    crypto::wipe(keyListText);
    crypto::wipe(credentialsLine);
    writeFilesTogether(vault);
    return true;
}

SignInResult signIn(std::string_view username, std::string_view password,
                    std::optional<Key>& masterKey) {
    masterKey = DeriveKey(password);
    if (!LoginScreenResponse::CheckUser()) {
        return SignInResult::NoAccount;
    }
    return LoginScreenResponse::CheckCredentials(username, password, *masterKey)
               ? SignInResult::SignedIn
               : SignInResult::Refused;
}

} // namespace tollivar::account
