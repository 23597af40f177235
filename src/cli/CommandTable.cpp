/*
 * Holds what the command line needs to know of each command: its name, help texts, options, counts
 * of plain arguments and the function to call. run finds a row by name, passes its options and
 * counts to Arguments::parse, then calls its function with the result; the overview and the help
 * of a single command are printed from the same rows. A new command is therefore a new row here
 * plus a function declared in Commands.h. The table is constant data, and other code reaches it
 * through commands().
 */
#include "cli/Commands.h"

#include <array>

namespace tollivar::cli {

namespace {

// In these lists the bool says whether a value comes with the option: true for one such as add's
// -u USER, false for a plain flag. show's -s is a flag, which leaves TITLE as the one plain
// argument its row asks for. Were it true here, show -s Mail would take Mail as the value of -s
// and be left without a title.
constexpr KnownOption ShowOptions[] = {{"-s", false}};
// A flag without a value: how often a new code is printed follows from the code's own period, not
// from a number the user gives.
constexpr KnownOption TotpOptions[] = {{"--watch", false}};
// The title is the row's one plain argument, not an option. There is no option for the password
// either: it is read as input, or made by -g, whose value is just the size, so it stays out of the
// process's arguments. --totp takes a value even when that is a lone dash: add Mail --totp - hands
// the command the text "-", which stands for a secret read as the last input line.
constexpr KnownOption AddOptions[] = {{"-u", true}, {"-n", true}, {"-g", true}, {"--totp", true}};
// TITLE finds the entry here, so a new title needs -t, which add can do without. -p is the one
// flag among options with values: it just asks for a change, and the new password is read as input
// after the master password. With true here the password itself would have to stand on the command
// line. When both -p and --totp - are given, the password's line comes before the secret's.
constexpr KnownOption EditOptions[] = {
    {"-t", true}, {"-u", true}, {"-n", true}, {"-p", false}, {"--totp", true}};
// A list says which options exist, not which are required or exclude each other. That export needs
// --to, and either --titles or --all, stands in the synopsis alone and is left to the command to
// judge from the parsed arguments. --to and --titles take one value each, however many names it
// holds: --titles Mail,Bank is a single value that names two entries.
constexpr KnownOption ExportOptions[] = {{"--to", true}, {"--titles", true}, {"--all", false}};
// The value of --format is plain text to this table. The format names stand in the help text, so a
// further format means a change there and in the command, but not on this line. --dry-run means
// the same as in merge: print what would happen, write nothing.
constexpr KnownOption ImportCsvOptions[] = {{"--format", true}, {"--dry-run", false}};
// The path is the row's plain argument; --force adds just the consent to replace a file already
// there, so it takes no value.
constexpr KnownOption ExportCsvOptions[] = {{"--force", false}};
// Widens the listing to entries that need no attention. The count in the last line and the exit
// status come from the whole report, so they are the same with or without it. export has an --all
// with another meaning; the two do not clash, since each command is parsed with its own list.
constexpr KnownOption AuditOptions[] = {{"--all", false}};
// All three are flags, though two of them lead to a further input line: the backup's master
// password for --backup-password, a typed yes for --repair. Reading that password as input keeps
// it out of the shell's history. The synopsis offers --accept and --repair as alternatives, a rule
// this list has no means to express.
constexpr KnownOption VerifyOptions[] = {
    {"--accept", false}, {"--backup-password", false}, {"--repair", false}};
// Spelled as in VerifyOptions and a flag there too, so that both commands take it alike and read
// the backup's master password as input after the user's own. The list is separate because restore
// has no --accept or --repair.
constexpr KnownOption RestoreOptions[] = {{"--backup-password", false}};
// --conflicts stands in place of FILE, which is why merge's row requires no plain argument but
// allows one: merge --conflicts has to pass with none, merge copy.file with one.
// --password-of-file is a flag despite its name, as the password it speaks of is read as input
// after the user's own. --unchecked concerns a conflict copy that came without its check file; a
// file that has one beside it must still pass it.
constexpr KnownOption MergeOptions[] = {{"--conflicts", false},
                                        {"--dry-run", false},
                                        {"--password-of-file", false},
                                        {"--unchecked", false}};

// browserCommand lists whenever --revoke is absent, so --list merely names what happens anyway. N
// is text at this stage: the command itself checks that it is made of digits and lies within the
// count, so --revoke 0 gets past this table and is refused there with a sentence about the missing
// connection.
constexpr KnownOption BrowserOptions[] = {{"--list", false}, {"--revoke", true}};

// An empty span for rows without options of their own, needed because C++ has no arrays of zero
// elements to put in its place. --help is in none of these lists; run asks for it through
// helpAsked, whichever row was found.
constexpr std::span<const KnownOption> none;

// The size is deduced from the rows, so adding one changes no count. Values go by position in the
// order of Command's fields; merge alone gives an eighth, 1, for its optional argument, and the
// other rows keep the default 0. The overview prints the rows in this order. Names must be unique,
// as the lookup stops at the first match, and short enough for the overview's column. Words in
// braces in the details are tokens that the help printer fills in, so a new one needs its value
// added there. The option lists are static objects because these constant rows point at them.
constexpr std::array Commands{
    Command{"signup", "", "create the account and an empty vault",
            "Asks for a user name ({user name length} characters, no comma), a master\n"
            "password ({master password minimum} characters or more, not the user name)\n"
            "and the master password again.\n"
            "Refused when an account exists already. How strong the master password is goes\n"
            "to standard error; a weak one is taken all the same.\n\n"
            "Input: user name, master password, master password again.\n",
            none, 0, &signupCommand},
    Command{"passwd", "", "change the master password",
            "Seals the vault anew under a new master password: every entry, under a fresh\n"
            "key list, in one write, so that the vault opens under the old password or the\n"
            "new one, never neither. The new one keeps the rules of signup and must differ\n"
            "from the current one; how strong it is goes to standard error, and a weak one\n"
            "is taken all the same.\n"
            "The backup set stays sealed under the old master password: restore it with\n"
            "restore --backup-password and that password, or make a new backup.\n\n"
            "Input: user name, current master password, new master password, new master\n"
            "password again.\n",
            none, 0, &passwdCommand},
    Command{"ls", "", "list the titles of all entries",
            "Prints the title of every entry, one a line, in stored order.\n\n"
            "Input: user name, master password.\n",
            none, 0, &lsCommand},
    Command{"show", "TITLE [-s]", "show an entry",
            "Shows the first entry titled TITLE, ignoring letter case: title, user name,\n"
            "password and notes. A TOTP secret in the notes is shown as\n"
            "\"TOTP: (hidden; tollivar-cli totp TITLE)\".\n\n"
            "  -s   show the password instead of PROTECTED, and the TOTP secret\n\n"
            "Input: user name, master password.\n",
            ShowOptions, 1, &showCommand},
    Command{"totp", "TITLE [--watch]", "print an entry's current one-time code",
            "Prints the current time-based one-time code (RFC 6238) of the first entry titled\n"
            "TITLE, ignoring letter case, alone on standard output, and how many seconds it\n"
            "is valid for on standard error. The secret is the notes' line \"TOTP: ...\" (an\n"
            "otpauth://totp/ URI or a base32 secret, as add --totp, edit --totp or an\n"
            "import-csv writes it) or a line that is an otpauth://totp/ URI.\n\n"
            "  --watch   print a new code as each period starts, until interrupted (Ctrl+C)\n\n"
            "Exit status 1 also when the entry holds no TOTP secret, 2 when its secret\n"
            "cannot be read.\n\n"
            "Input: user name, master password.\n",
            TotpOptions, 1, &totpCommand},
    Command{"add", "TITLE [-u USER] [-n NOTES] [-g SIZE] [--totp SECRET]", "add an entry",
            "Adds an entry. The title needs {title length} characters that no other entry has\n"
            "as its title, whatever the letter case; the password must not be empty.\n\n"
            "  -u USER    the entry's user name\n"
            "  -n NOTES   the entry's notes\n"
            "  -g SIZE    generate a password of SIZE characters ({size range}), print it\n"
            "             once and say how strong it is on standard error\n"
            "  --totp SECRET  a TOTP secret (an otpauth://totp/ URI or base32) for the totp\n"
            "             command, put at the end of the notes as a line \"TOTP: SECRET\";\n"
            "             one that cannot be read is refused and nothing is added. Give - to\n"
            "             read it as an input line instead, kept out of the shell's history\n\n"
            "Input: user name, master password, then the entry's password unless -g, then\n"
            "the TOTP secret with --totp -.\n",
            AddOptions, 1, &addCommand},
    Command{"edit", "TITLE [-t NEW_TITLE] [-u USER] [-n NOTES] [-p] [--totp SECRET]",
            "change an entry",
            "Changes the first entry titled TITLE, ignoring letter case. Refused when\n"
            "another entry has exactly the new title.\n\n"
            "  -t NEW_TITLE   a new title\n"
            "  -u USER        a new user name\n"
            "  -n NOTES       new notes\n"
            "  -p             a new password, read after the master password\n"
            "  --totp SECRET  a TOTP secret (an otpauth://totp/ URI or base32), put at the\n"
            "                 end of the notes as a line \"TOTP: SECRET\" in place of the\n"
            "                 secret they held; one that cannot be read is refused and\n"
            "                 nothing is changed. Give - to read it as an input line\n\n"
            "Input: user name, master password, then the new password with -p, then the\n"
            "TOTP secret with --totp -.\n",
            EditOptions, 1, &editCommand},
    Command{"rm", "TITLE", "delete an entry",
            "Deletes the first entry titled TITLE, ignoring letter case.\n\n"
            "Input: user name, master password.\n",
            none, 1, &rmCommand},
    Command{"search", "TERM", "find entries by title, user name or notes",
            "Prints the title of every entry whose title, user name or notes contain TERM,\n"
            "ignoring letter case, one a line, in stored order.\n\n"
            "Input: user name, master password.\n",
            none, 1, &searchCommand},
    Command{"generate", "SIZE", "print a random password",
            "Prints a random password of SIZE characters ({size range}) with an upper-case\n"
            "letter, a digit, a symbol and a lower-case letter, and says how strong it is on\n"
            "standard error. Needs no vault.\n",
            none, 1, &generateCommand},
    Command{"export", "--to NAMES (--titles TITLES | --all)", "write a share file",
            "Writes the chosen entries, sealed under a common password, for the named users\n"
            "into Desktop/Tollivar Files/Export/{share file}. NAMES and TITLES are cut at\n"
            "every comma, nothing trimmed; a title must match exactly, letter case included.\n"
            "A title that no entry has is named, with the title differing only in letter\n"
            "case where there is one, and nothing is written (exit status 2).\n\n"
            "  --to NAMES       the recipients' user names\n"
            "  --titles TITLES  the titles of the entries to share\n"
            "  --all            share every entry\n\n"
            "Input: user name, master password, then the common password\n"
            "({common password minimum} characters or more).\n",
            ExportOptions, 0, &exportCommand},
    Command{"import", "", "import a share file",
            "Adds the entries of Desktop/Tollivar Files/Import/{share file} whose titles the\n"
            "vault lacks, when the file names you as a recipient, and says how many it\n"
            "added and which it left out, and why.\n\n"
            "Input: user name, master password, then the common password.\n",
            none, 0, &importCommand},
    Command{"backup", "", "copy the vault files to the backup folder",
            "Copies the three vault files to Desktop/Tollivar Files/Backup, replacing the\n"
            "backup made before.\n\n"
            "Input: user name, master password.\n",
            none, 0, &backupCommand},
    Command{"restore", "[--backup-password]", "copy the backup files back over the vault",
            "Replaces the three vault files by the backup in Desktop/Tollivar Files/Backup.\n"
            "Whatever was added since that backup is lost.\n\n"
            "  --backup-password   the backup was made before a change of master password:\n"
            "                      read its master password too; the vault comes back with\n"
            "                      it, and you sign in with it from then on\n\n"
            "Input: user name, master password, then the backup's master password with\n"
            "--backup-password.\n",
            RestoreOptions, 0, &restoreCommand},
    Command{"verify", "[--accept | --repair] [--backup-password]",
            "check that the vault and backup files are as Tollivar wrote them",
            "Checks every file of the vault and of the backup set against its check file\n"
            "and says, a line each, whether it is ok (the file Tollivar wrote), unchecked\n"
            "(a backup made before check files), damaged (changed outside Tollivar, or\n"
            "damaged), missing or not there (a backup never made). A vault whose check file\n"
            "is missing is read, but changed only once its files are accepted.\n"
            "What to do about a file that failed goes to standard error.\n\n"
            "  --accept            take the vault's files as they are now, when the change\n"
            "                      was yours: once they open under your master password,\n"
            "                      their check values are written anew\n"
            "  --repair            mend a damaged vault from what still reads: says what it\n"
            "                      keeps and leaves out, and once you type yes, copies the\n"
            "                      vault's files as they are into Damaged/<UTC time>/ in the\n"
            "                      data folder and writes the vault anew under a fresh key list\n"
            "  --backup-password   the backup was made before a change of master password:\n"
            "                      read its master password too and check the backup with it;\n"
            "                      without it, such a backup is said to be under an earlier\n"
            "                      master password and is not checked\n\n"
            "Exit status 2 when a file is damaged or missing.\n\n"
            "Input: user name, master password, then the backup's master password with\n"
            "--backup-password, or yes to repair with --repair.\n",
            VerifyOptions, 0, &verifyCommand},
    Command{"import-csv", "FILE [--format FORMAT] [--dry-run]",
            "import entries from another password manager's CSV export",
            "Adds the entries of a CSV export (RFC 4180, UTF-8) in one write: all of them, or\n"
            "on a failure none. FORMAT is auto (the default: known by the header), keepassxc,\n"
            "bitwarden (logins only), chrome (and other Chromium browsers), firefox, or\n"
            "generic (title,username,password,notes, as export-csv writes it).\n\n"
            "A URL, group or folder, TOTP secret and custom fields go into the notes; a line\n"
            "break in notes is stored as the character U+001F and shown as a line break\n"
            "again. Other characters Tollivar cannot store are written with their nearest\n"
            "ASCII letters (an accented e as e, a German sharp s as ss). A title that is\n"
            "missing or too short is made from the URL's host, else \"Entry ROW\"; a long\n"
            "one is cut to {title maximum} characters; one that the vault or an earlier row\n"
            "has, whatever the letter case, gets \" (2)\", \" (3)\"...\n"
            "A password is never changed: an entry whose password Tollivar cannot store is\n"
            "skipped. The summary names every changed title and every skipped row.\n\n"
            "  --format FORMAT   the export's format, when its header does not tell\n"
            "  --dry-run         print the summary, write nothing\n\n"
            "Exit status 1 also when every row was skipped.\n\n"
            "Input: user name, master password.\n",
            ImportCsvOptions, 1, &importCsvCommand},
    Command{"merge", "(FILE | --conflicts) [--dry-run] [--password-of-file] [--unchecked]",
            "take in the entries of a conflict copy or a backup that the vault lacks",
            "Adds, in one write, every entry of FILE (a {entries file} from another device, a\n"
            "sync tool's conflict copy, a {entries backup}) that the vault does not hold;\n"
            "nothing in the vault is changed or removed. An entry is here already when one\n"
            "has the same user name, password and notes under its title, or under its title\n"
            "and \" (2)\", \" (3)\"..., ignoring letter case; such entries are skipped, so a\n"
            "second merge of the same file adds nothing. An entry whose title is here with\n"
            "other contents is added as \"TITLE (2)\", \"TITLE (3)\"... Prints the titles\n"
            "added, the titles changed and how many were skipped; never a password.\n"
            "FILE must be sealed under this vault's key list: a file of another vault is\n"
            "refused, and nothing is changed. A file with its check file beside it (a sync\n"
            "tool's copy of {check file} from the same conflict, the backup's) must pass it,\n"
            "or is refused whole; a conflict copy without one only with --unchecked.\n\n"
            "  --conflicts         merge every conflict copy of {entries file} that a sync tool\n"
            "                      (Syncthing, Nextcloud, ownCloud, Dropbox) left beside the\n"
            "                      vault, and remove each once its entries are all in the\n"
            "                      vault; a copy that cannot be merged stays, and is named\n"
            "                      with why. A copy of {credentials file} or {key list file}"
            " means the\n"
            "                      devices signed up, restored or changed the master\n"
            "                      password apart: it is named, never merged\n"
            "  --dry-run           print what would come in, write and remove nothing\n"
            "  --password-of-file  the file was sealed before a change of master password:\n"
            "                      read the master password it was sealed under too\n"
            "  --unchecked         merge a conflict copy that came without its check file,\n"
            "                      when you trust it: only its entries that open whole and\n"
            "                      keep the storage rules come in; the others are named\n\n"
            "Every command that signs in names the conflict copies it finds on standard\n"
            "error, with this command to merge them.\n\n"
            "Exit status 2 when a file is refused, damaged or cannot be read, or a conflict\n"
            "copy stays.\n\n"
            "Input: user name, master password, then the file's master password with\n"
            "--password-of-file.\n",
            MergeOptions, 0, &mergeCommand, 1},
    Command{"export-csv", "FILE [--force]", "write every entry to a CSV file, unencrypted",
            "Writes every entry to FILE as CSV (title,username,password,notes; RFC 4180,\n"
            "UTF-8), readable by you alone. FILE holds every password unencrypted: delete it\n"
            "once you are done with it. import-csv reads it back.\n\n"
            "  --force   replace FILE if it exists\n\n"
            "Input: user name, master password.\n",
            ExportCsvOptions, 1, &exportCsvCommand},
    Command{"audit", "[--all]", "find weak, reused and empty passwords",
            "Lists the entries whose passwords need attention, worst first: those that other\n"
            "entries use too, then the rest, each by strength, the weakest first. A line\n"
            "gives the title, the strength (very weak, weak, fair, strong or very strong, as\n"
            "the zxcvbn estimator judges it) and the reasons: also used by the entries\n"
            "named, empty, the same as the entry's user name or title or holding it\n"
            "(ignoring letter case), or too easy to guess (fewer than {strong guesses} guesses,\n"
            "below strong). A last line counts them. No password is printed.\n"
            "A master password too easy to guess, as judged when it was typed, comes before\n"
            "them all, with the advice to change it with passwd: it alone guards the vault's\n"
            "files and their backup.\n\n"
            "  --all   list every entry, those that need no attention last\n\n"
            "Exit status 3 when the master password or some entry needs attention, 0 when\n"
            "none does.\n\n"
            "Input: user name, master password.\n",
            AuditOptions, 0, &auditCommand},
    Command{"browser", "[--list | --revoke N]",
            "list or revoke the browsers and sites allowed to fill logins",
            "Lists, numbered, the browser extensions allowed to ask this computer's Tollivar\n"
            "for logins, and the entries allowed to fill each site (kept on this computer\n"
            "only, sealed under the master password).\n\n"
            "  --list       the same, said outright\n"
            "  --revoke N   revoke the one numbered N: a browser must be allowed again in the\n"
            "               desktop program, a site asks again before it fills\n\n"
            "Input: user name, master password.\n",
            BrowserOptions, 0, &browserCommand},
};

} // namespace

// The rows stay private to this source file, and callers get a read-only view of them. Commands
// lives as long as the program, so a pointer or span taken from here stays valid; run relies on
// that when it holds the row it found until the command has finished.
std::span<const Command> commands() {
    // The array converts to a span, which is a pointer and a length: no row is copied, so asking
    // again for each lookup or help text costs next to nothing.
    return Commands;
}

} // namespace tollivar::cli
