// The password audit and the strength of generated passwords, as a person or a script sees
// them: what is printed, what never is, and the exit status.
#include "CliRunner.h"

#include "entries/Strength.h"

#include <cmath>

using tollivar::testing::CliHome;
using tollivar::testing::CliRun;

namespace {

// The expected audit lines need both of these to rate very strong, so that reuse is the one reason
// an entry with the first is listed.
constexpr const char* Shared = "Vb4&nR8@pT1!sW6%";
constexpr const char* Strong = "Xk9#mP2!vQ7@zL4$";

struct Stored {
    std::string title, user, password;
};

// Passwords go in through standard input, after the credentials. A failed ASSERT here leaves just
// this helper, so the calling test carries on with fewer entries stored.
void addAll(const CliHome& home, const std::vector<Stored>& entries) {
    for (const Stored& e : entries) {
        const CliRun added = home.signedIn({"add", e.title, "-u", e.user}, {e.password});
        ASSERT_EQ(added.status, 0) << added.err;
    }
}

// Builds the expected line from the same estimate the library gives, so the tests check its
// wording and where it is printed, not the score itself. The exponent is rounded down: 13.9 prints
// as 10^13. The user words have to be the ones the command passes, or the guesses may differ.
std::string strengthLine(const std::string& password,
                         std::span<const std::string_view> userWords = {}) {
    const tollivar::strength::Estimate estimate = tollivar::strength::estimate(password, userWords);
    return "Strength: " + std::string(tollivar::strength::word(estimate.score)) + " (about 10^" +
           std::to_string(static_cast<long>(std::floor(estimate.log10Guesses))) + " guesses).\n";
}

} // namespace

TEST(CliAudit, ListsTheEntriesThatNeedAttentionWorstFirstAndNoPassword) {
    CliHome home;
    const std::vector<Stored> entries = {
        {"Bank", "otter", Shared},      {"Mail", "otter", "sunshine"},
        {"Shop", "", Shared},           {"Forum", "river.otter", "River.Otter"},
        {"Riverbank", "", "riverbank"}, {"Work", "otter", Shared},
        {"Library", "otter", Strong},
    };
    addAll(home, entries);

    // Reused passwords come first even though they are very strong, and those three keep their
    // stored order. The weak ones do not: Riverbank is stored after Mail and Forum but is listed
    // before them. Sameness with title or user name ignores case, as River.Otter shows.
    const std::string attention = "\"Bank\" very strong: also used by \"Shop\", \"Work\"\n"
                                  "\"Shop\" very strong: also used by \"Bank\", \"Work\"\n"
                                  "\"Work\" very strong: also used by \"Bank\", \"Shop\"\n"
                                  "\"Riverbank\" very weak: the same as the title; too easy to "
                                  "guess\n"
                                  "\"Mail\" very weak: too easy to guess\n"
                                  "\"Forum\" very weak: the same as the user name; too easy to "
                                  "guess\n";
    const CliRun some = home.signedIn({"audit"});
    // Status 3 lets a script tell findings from a refusal (1) and a failure (2).
    EXPECT_EQ(some.status, 3) << some.err;
    EXPECT_EQ(some.err, "");
    EXPECT_EQ(some.out, attention + "Entries needing attention: 6 of 7.\n");

    const CliRun all = home.signedIn({"audit", "--all"});
    EXPECT_EQ(all.status, 3) << all.err;
    EXPECT_EQ(all.out, attention + "\"Library\" very strong\nEntries needing attention: 6 of 7.\n");

    // A password shows only where it is the entry's own title, which is shown anyway.
    for (const CliRun& run : {some, all}) {
        for (const std::string secret :
             {Shared, Strong, "sunshine", "River.Otter", CliHome::Password}) {
            EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
        }
    }
}

TEST(CliAudit, SaysNothingNeedsAttentionWithExitStatusZero) {
    CliHome home;
    const CliRun empty = home.signedIn({"audit"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "Entries needing attention: 0 of 0.\n");

    addAll(home, {{"Library", "otter", Strong}, {"Bank", "", Shared}});
    const CliRun fine = home.signedIn({"audit"});
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fine.out, "Entries needing attention: 0 of 2.\n");

    // Uses run directly, because signedIn would send the right password.
    const CliRun wrong = home.run({"audit"}, tollivar::testing::lines({home.user(), "wrong"}));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
}

TEST(CliStrength, AGeneratedPasswordGoesToStandardOutputAndItsStrengthToStandardError) {
    CliHome home;
    const CliRun generated = home.run({"generate", "20"});
    ASSERT_EQ(generated.status, 0) << generated.err;
    // The 20 characters and a newline: with the strength on the other stream, the output can be
    // piped on as it is.
    ASSERT_EQ(generated.out.size(), 21u);
    const std::string password = generated.out.substr(0, 20);
    EXPECT_EQ(generated.err, strengthLine(password));

    const CliRun added = home.signedIn({"add", "Bank", "-u", "otter", "-g", "8"});
    ASSERT_EQ(added.status, 0) << added.err;
    // The password starts right after the line that ends in a colon.
    const std::string addedPassword = added.out.substr(added.out.find(":\n") + 2, 8);
    // The title and the user name count as words known to a guesser, so the estimate must be made
    // with both.
    const std::string_view words[] = {"Bank", "otter"};
    EXPECT_EQ(added.err, strengthLine(addedPassword, words));
    EXPECT_EQ(added.err.find(addedPassword), std::string::npos);
}
