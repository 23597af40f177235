#include "cli/SignIn.h"

#include "account/Account.h"
#include "cli/Status.h"

#include <optional>

namespace tollivar::cli {

Session signIn(Input& input) {
    std::string user = input.line("user name");
    Secret password = input.secret("master password");
    std::optional<Key> key;
    switch (account::signIn(user, password.view(), key)) {
    case account::SignInResult::NoAccount:
        throw Refusal("There is no account in this home folder; create one with tollivar-cli "
                      "signup.");
    case account::SignInResult::Refused:
        throw Refusal("Wrong credentials were entered.");
    case account::SignInResult::SignedIn:
        break;
    }
    return Session{std::move(user), std::move(password), *key};
}

} // namespace tollivar::cli
