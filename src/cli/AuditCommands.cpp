#include "cli/Commands.h"
#include "cli/SignIn.h"
#include "cli/Status.h"
#include "vault/VaultAudit.h"

#include "entries/Audit.h"
#include "entries/Strength.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace tollivar::cli {

namespace {

std::string aboutGuesses(const strength::Estimate& estimate) {
    // Rounds down to a whole power of ten: a log10Guesses of 7.9 reads as 10^7.
    return "about 10^" + std::to_string(static_cast<long>(std::floor(estimate.log10Guesses))) +
           " guesses";
}

} // namespace

void tellStrength(std::string_view password, std::span<const std::string_view> userWords) {
    const strength::Estimate estimate = strength::estimate(password, userWords);
    const std::string line = "Strength: " + std::string(strength::word(estimate.score)) + " (" +
                             aboutGuesses(estimate) + ").\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void tellMasterStrength(std::string_view password, std::string_view user) {
    // Judged with the user name as a word an attacker tries first, as the sign-in judges it.
    const std::string_view userWords[] = {user};
    const strength::Estimate estimate = strength::estimate(password, userWords);
    std::string line = "Master password strength: " + std::string(strength::word(estimate.score)) +
                       " (" + aboutGuesses(estimate) +
                       "). The master password is all that stands between a stolen copy of the "
                       "vault or its backup and your entries";
    line += estimate.enough() ? ".\n"
                              : ", and this one could be guessed: a longer one, such as a few "
                                "unrelated words, is far safer; tollivar-cli passwd changes it.\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

int auditCommand(const Arguments& args, Input& input) {
    const Session session = signIn(input);
    const audit::Report report = audit::audit(session.vault);
    const bool all = args.flag("--all");

    // One line an entry: its title, its strength and why it needs attention. Titles, never
    // passwords: a password shows only where it is the entry's own title.
    std::string out;
    // The master password first: it guards every entry at once. Judged at sign-in.
    const bool weakMaster = report.masterPassword.has_value();
    if (weakMaster) {
        out += report.masterPassword->advice + " tollivar-cli passwd changes it.\n";
    }
    for (const audit::Finding& finding : report.findings) {
        if (!all && !finding.needsAttention()) {
            continue;
        }
        out += '"' + report.title(finding) + "\" " + audit::verdict(report, finding);
        out += '\n';
    }
    const std::size_t attention = report.needingAttention();
    out += "Entries needing attention: " + std::to_string(attention) + " of " +
           std::to_string(report.findings.size()) + ".\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return attention > 0 || weakMaster ? NeedsAttention : Success;
}

} // namespace tollivar::cli
