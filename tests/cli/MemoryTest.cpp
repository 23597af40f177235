// What a command frees must not hold a secret: every block freed by tollivar-cli is searched
// for the one secret of the row (a library preloaded into it, tests/support/FreedSecretCheck).
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tollivar::testing::CliHome;
using tollivar::testing::runCli;

namespace {

constexpr const char* EntryPassword = "Freed-check entry password 5e1f";
constexpr const char* NewPassword = "Freed-check new password 9c2d7";

struct Row {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> more; // input lines after the user name and master password
    std::string secret;
};

} // namespace

TEST(CliMemory, NoCommandFreesASecretUnwiped) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own allocator takes the place of the preloaded check";
#endif
    const CliHome home;
    const std::vector<Row> rows = {
        {"add", {"add", "Mail", "-u", "someone@example.org"}, {EntryPassword}, EntryPassword},
        {"sign-in and ls", {"ls"}, {}, CliHome::Password},
        {"ls", {"ls"}, {}, EntryPassword},
        {"show", {"show", "Mail"}, {}, EntryPassword},
        {"search", {"search", "someone"}, {}, EntryPassword},
        {"edit -p", {"edit", "Mail", "-p"}, {NewPassword}, NewPassword},
        {"rm", {"rm", "Mail"}, {}, NewPassword},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string input = home.user() + "\n" + CliHome::Password + "\n";
        for (const std::string& line : row.more) {
            input += line + "\n";
        }
        const tollivar::testing::CliRun run =
            runCli(home.path(), row.args, input, std::nullopt,
                   {std::string("LD_PRELOAD=") + TOLLIVAR_FREED_SECRET_CHECK,
                    "TOLLIVAR_FREED_SECRET=" + row.secret});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("freed-secret-check"), std::string::npos) << run.err;
    }
}
