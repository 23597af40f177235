// The audit of a vault's passwords: reuse, strength, passwords made of the entry's own title or
// user name, and the order it reports them in.
#include "entries/Audit.h"
#include "vault/VaultAudit.h"

#include "support/TempVault.h"
#include "vault/Vault.h"

#include <algorithm>

using namespace tollivar;
using audit::Finding;
using audit::Report;

namespace {

// Strong enough alone, and unlike every other.
constexpr const char* Strong1 = "Xk9#mP2!vQ7@zL4$";
constexpr const char* Strong2 = "g7$Kq!2mZr#8wLp0";
constexpr const char* Shared = "Vb4&nR8@pT1!sW6%";

// Joins each entry's fields into one text, the form auditRecords takes. The order is kept, so an
// entry's index in the list is the position its finding carries.
std::vector<std::string> records(const std::vector<FieldList>& entries) {
    std::vector<std::string> texts;
    for (const FieldList& entry : entries) {
        texts.push_back(joinFields(entry));
    }
    return texts;
}

// Findings are sorted worst first, so an entry's index is not its index among them; it has to be
// looked up by position. The reference points into the report, which must outlive it.
const Finding& at(const Report& report, std::size_t position) {
    const auto found = std::find_if(report.findings.begin(), report.findings.end(),
                                    [&](const Finding& f) { return f.position == position; });
    EXPECT_NE(found, report.findings.end());
    return *found;
}

std::vector<std::string> titlesInOrder(const Report& report) {
    std::vector<std::string> titles;
    for (const Finding& finding : report.findings) {
        titles.push_back(report.title(finding));
    }
    return titles;
}

} // namespace

TEST(Audit, FindsAPasswordSharedByThreeEntriesAndNamesTheOthers) {
    const Report report = audit::auditRecords(records({
        {"Bank", "otter", Shared, ""},
        {"Mail", "otter", Strong1, ""},
        {"Shop", "", Shared, "notes"},
        {"Forum", "otter", Strong2, ""},
        {"Work", "o.t", Shared, ""},
        // Strong1 in other case is another password.
        {"Library", "", "xK9#Mp2!Vq7@Zl4$", ""},
    }));
    ASSERT_EQ(report.groups.size(), 1u);
    // A group holds the stored positions of the entries with one password, in ascending order:
    // Bank at 0, Shop at 2 and Work at 4.
    EXPECT_EQ(report.groups[0], (std::vector<std::size_t>{0, 2, 4}));
    const std::pair<std::size_t, std::vector<std::string_view>> others[] = {
        {0, {"Shop", "Work"}}, {2, {"Bank", "Work"}}, {4, {"Bank", "Shop"}}};
    for (const auto& [position, titles] : others) {
        const Finding& finding = at(report, position);
        EXPECT_TRUE(finding.reused());
        EXPECT_TRUE(finding.needsAttention());
        // An entry is left out of its own list, and the rest keep their stored order.
        EXPECT_EQ(report.others(finding), titles);
    }
    for (const std::size_t alone : {1, 3, 5}) {
        EXPECT_FALSE(at(report, alone).reused()) << alone;
        EXPECT_FALSE(at(report, alone).needsAttention()) << alone;
    }
    EXPECT_EQ(report.needingAttention(), 3u);
    EXPECT_EQ(audit::reasons(report, at(report, 2)),
              (std::vector<std::string>{"also used by \"Bank\", \"Work\""}));
    // The last argument limits how many titles are spelled out. Shop shares with two entries, so a
    // limit of 1 names Bank and counts Work as "1 more".
    EXPECT_EQ(audit::reasons(report, at(report, 2), 1),
              (std::vector<std::string>{"also used by \"Bank\" and 1 more"}));
    EXPECT_TRUE(audit::reasons(report, at(report, 1)).empty());
}

TEST(Audit, ComparesEachPasswordWithItsOwnTitleAndUserNameIgnoringCase) {
    struct Case {
        FieldList entry;
        // An exact match and a mere occurrence exclude each other: a password equal to the user
        // name sets isUser but not holdsUser, and the title works the same way.
        bool isUser, isTitle, holdsUser, holdsTitle;
    };
    const Case cases[] = {
        {{"Bank", "river.otter", "River.Otter", ""}, true, false, false, false},
        {{"Riverbank", "otter", "riverbank", ""}, false, true, false, false},
        {{"Bank", "otter", "myOTTER!pass", ""}, false, false, true, false},
        {{"Bank", "otter", "bankOTTER", ""}, false, false, true, true},
        {{"Bank", "", "Xbank9#mP2!vQ7@zL4", ""}, false, false, false, true},
        // Two letters turn up anywhere; only the whole of them counts.
        {{"Bank", "ot", "Xk9#otmP2!vQ7@zL4$", ""}, false, false, false, false},
        {{"Bank", "ot", "OT", ""}, true, false, false, false},
        // Another entry's user name or title is no matter of this one's.
        {{"Bank", "", Strong1, ""}, false, false, false, false},
        {{"Mail", "otter", "Bank", ""}, false, false, false, false},
    };
    std::vector<FieldList> entries;
    for (const Case& c : cases) {
        entries.push_back(c.entry);
    }
    // All cases go through one audit, so their passwords must differ from one another; a repeated
    // one would count as reused and fail the last check in the loop.
    const Report report = audit::auditRecords(records(entries));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.entry[0] + " / " + c.entry[1] + " / " + c.entry[2]);
        const Finding& finding = at(report, i);
        EXPECT_EQ(finding.isUserName, c.isUser);
        EXPECT_EQ(finding.isTitle, c.isTitle);
        EXPECT_EQ(finding.holdsUserName, c.holdsUser);
        EXPECT_EQ(finding.holdsTitle, c.holdsTitle);
        EXPECT_FALSE(finding.reused());
    }
    // The user name is what an attacker who knows it tries first.
    EXPECT_EQ(at(report, 0).strength.score, strength::Score::VeryWeak);
    // The match with the user name is given before the verdict on strength, and the list is
    // compared whole, so the order matters.
    EXPECT_EQ(audit::reasons(report, at(report, 0)),
              (std::vector<std::string>{"the same as the user name", "too easy to guess"}));
    // For "bankOTTER" the first two reasons are pinned, user name before title; whatever follows
    // them is left open.
    EXPECT_EQ(audit::reasons(report, at(report, 3))[0], "holds the user name");
    EXPECT_EQ(audit::reasons(report, at(report, 3))[1], "holds the title");
}

TEST(Audit, EmptyPasswordsAreEmptyNotReusedAndShortRecordsHaveNone) {
    const Report report = audit::auditRecords(records({
        {"Bank", "otter", "", ""},
        {"Mail", "otter", "", ""},
        {"Shop"},
        {"Forum", "otter", Strong1, ""},
    }));
    // Two entries with an empty password, and a third with no password field at all, still make no
    // group.
    EXPECT_TRUE(report.groups.empty());
    for (const std::size_t position : {0, 1, 2}) {
        const Finding& finding = at(report, position);
        EXPECT_TRUE(finding.empty);
        EXPECT_FALSE(finding.reused());
        EXPECT_TRUE(finding.needsAttention());
        // "empty" is the sole reason; an empty password is not also called too easy to guess.
        EXPECT_EQ(audit::reasons(report, finding), (std::vector<std::string>{"empty"}));
    }
    EXPECT_FALSE(at(report, 3).needsAttention());
}

TEST(Audit, ListsTheWorstFirstReusedThenByStrengthTiesInStoredOrder) {
    const Report report = audit::auditRecords(records({
        {"strong", "", Strong1, ""},
        {"fair", "", "river.otter.1987", ""},
        {"reused strong", "", Shared, ""},
        {"very weak", "", "sunshine", ""},
        {"empty", "", "", ""},
        {"reused again", "", Shared, ""},
        {"reused weak", "", "password", ""},
        {"reused weak too", "", "password", ""},
        {"very strong", "", "r>8Qe,V2m!x{0Lp^s7K&d4W(z9N#b3T]c6H+g1J=f5Y*a0U~q!", ""},
    }));
    // Reused passwords come first even when strong: "reused strong" stands before "empty" and
    // "very weak". Within the reused ones the weaker pair leads, and equals such as "reused weak"
    // and "reused weak too" keep their stored order.
    EXPECT_EQ(
        titlesInOrder(report),
        (std::vector<std::string>{"reused weak", "reused weak too", "reused strong", "reused again",
                                  "empty", "very weak", "fair", "strong", "very strong"}));
    // Four reused, one empty, one very weak and one fair make seven. Only the strong and the very
    // strong entry need nothing, so a fair password still counts as needing attention.
    EXPECT_EQ(report.needingAttention(), 7u);
}

TEST(Audit, EntriesOfOneTitleAreToldApartByPosition) {
    const Report report = audit::auditRecords(records({
        {"Bank", "", Shared, ""},
        {"Bank", "", Strong1, ""},
        {"Bank", "", Shared, ""},
    }));
    EXPECT_EQ(at(report, 0).group, at(report, 2).group);
    EXPECT_FALSE(at(report, 1).reused());
    // The other entry is called "Bank" as well. Leaving out the entry itself by title instead of
    // by position would give an empty list here.
    EXPECT_EQ(report.others(at(report, 0)), (std::vector<std::string_view>{"Bank"}));
    EXPECT_EQ(report.findings[0].position, 0u);
    EXPECT_EQ(report.findings[1].position, 2u);
}

class AuditOfAVault : public tollivar::testing::VaultTest {};

TEST_F(AuditOfAVault, ReadsTheVaultAndWritesNothing) {
    add({"Bank", "otter", Shared, ""});
    // The hex escape ends at the "o", which is no hex digit; a following letter from a to f would
    // be swallowed into it.
    add({"Mail", "", "sunshine", "a note\x1Fover two lines"});
    add({"Shop", "", Shared, ""});
    const std::string before = tollivar::testing::fileBytes(tollivar::testing::data3());
    // The sign-in result is a temporary, gone at the end of this statement, while titles are read
    // from the report further down. The report must not depend on it.
    const Report report = audit::audit(*Vault::signIn(User, Password).vault);
    EXPECT_EQ(tollivar::testing::fileBytes(tollivar::testing::data3()), before);
    // Bank and Shop share a password and so come before Mail, although Mail's password is the weak
    // one and it was stored between them.
    EXPECT_EQ(titlesInOrder(report), (std::vector<std::string>{"Bank", "Shop", "Mail"}));
    EXPECT_EQ(report.needingAttention(), 3u);
}
