// Writes the seed corpus of every fuzz target into the folder given, one sub-folder per
// target. Every draw comes from a fixed seed, so running it again gives the same files.
//
//     build-fuzz/fuzz/make_fuzz_corpus fuzz/corpus
#include "FuzzSupport.h"

#include "cipher/Alphabet.h"
#include "cipher/CheckKey.h"
#include "cipher/Sealing.h"
#include "entries/Entry.h"
#include "formats/CheckFile.h"
#include "formats/ShareFile.h"
#include "modules/EnigmaModule.h"
#include "platform/FileIO.h"
#include "support/ScriptedRandom.h"
#include "support/ShareTexts.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tollivar;

namespace {

// main sets this before anything is seeded, and seed() puts it in front of each path.
std::string folder;

// Makes the target's sub-folder on each call, so no caller has to prepare one. Two seeds with the
// same target and name would share a path, so names must differ within a target. The bytes come
// with their length, so the NUL inside an enigma_setting seed does not end it.
void seed(const std::string& target, const std::string& name, std::string_view bytes) {
    createFolder(folder + "/" + target);
    writeFileAtomically(folder + "/" + target + "/" + name, bytes);
}

// Puts line breaks between parts only: the text ends without one, an empty part leaves an empty
// line, and no parts give an empty text.
std::string lines(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i > 0 ? "\n" : "") + parts[i];
    }
    return text;
}

std::string entry(const std::string& title, const std::string& password) {
    return joinFields({title, "someone@example.org", password, "a note"});
}

void recordFiles() {
    const std::string credentials =
        std::string(fuzz::User) + std::string(FieldSeparator) + fuzz::MasterPassword;
    const std::string longTitle(80, 'T');
    const std::string a = fuzz::recordLine(entry("mail", "Xk3!pQ9#"), 3);
    const std::string b = fuzz::recordLine(entry("bank", "s3cr3t pass"), 27);
    const std::string c = fuzz::recordLine(entry(longTitle, "pw"), 49);
    seed("record_file", "empty", "");
    seed("record_file", "credentials", fuzz::recordLine(credentials, 0));
    seed("record_file", "three-entries", lines({a, b, c}));
    seed("record_file", "empty-and-untitled",
         lines({fuzz::recordLine("", 12), fuzz::recordLine("title only", 40)}));
    seed("record_file", "many-fields",
         fuzz::recordLine(joinFields({"t", "u", "p", "n", "extra", "more"}), 8));
    // The password is the whole alphabet twice, 2 * 96 = 192 symbols, longer than one full turn of
    // a 96-symbol rotor.
    seed("record_file", "long-text",
         fuzz::recordLine(entry("notes", std::string(tollivar::AlphabetSymbols) +
                                             std::string(tollivar::AlphabetSymbols)),
                          21));
    seed("record_file", "empty-line-between", lines({a, "", b}));
    seed("record_file", "key-letter-past-X", a.substr(0, a.size() - 1) + "Y");
    // Keeps the last 600 characters. The record must be at least that long: with a shorter one the
    // subtraction would wrap round and substr would throw std::out_of_range.
    seed("record_file", "short-line", b.substr(b.size() - 600));
}

void keyLists() {
    const std::string& list = fuzz::keyListText();
    seed("user_key_list", "generated", list);
    seed("user_key_list", "one-short", list.substr(0, list.rfind('\n')));
    seed("user_key_list", "trailing-newline", list + "\n");
    // Rotor 1 of the first setting with a repeated symbol: the step-by-step path.
    std::string stepped = list;
    // The two plugboard halves and their separators take 48 + 29 + 48 + 29 = 154 characters, so
    // rotor 1 starts there. Its places 5 and 6 now hold the same symbol, which
    // EnigmaSetting::compose answers with false, leaving the setting to the Stepper.
    stepped[154 + 5] = stepped[154 + 6];
    seed("user_key_list", "repeating-rotor", stepped);
    // Plugboard halves of other lengths.
    std::string uneven = list;
    // Leaves 45 symbols against 48. The rotors keep their 96, so the tables can still be built,
    // with the plugboard worked out by the general branch of halfSwapTable.
    uneven.erase(10, 3);
    seed("user_key_list", "short-plugboard-half", uneven);
}

std::vector<std::string> shareTexts() {
    const std::vector<std::string> entries = {entry("github", "pw1"), entry("mail", "pw2")};
    const std::string other = "other user";
    // The order sets the names: shares() numbers the texts from 1, so a text put in the middle
    // renames those after it, and the first is also the one sealed under the master key.
    return {
        share::buildShareText(entries, {fuzz::User, other}),
        share::buildShareText({}, {fuzz::User}),
        share::buildShareText({entry("only", "")}, {other, "", fuzz::User}),
        share::buildShareText({entry("x", "y"), entry("x", "z")}, {fuzz::User}),
        share::buildShareText(entries, {fuzz::User}) + "\n\n\n\n\nignored after",
        "no block separator",
    };
}

void shares() {
    const auto texts = shareTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string name = "share-" + std::to_string(i + 1);
        seed("share_text", name, texts[i]);
        seed("share_file", name, SealText(fuzz::shareKey(), texts[i]));
    }
    seed("share_file", "sealed-under-master-key", SealText(fuzz::masterKey(), texts[0]));
}

void settings() {
    const std::string generated = EnigmaModule::One_Setting_Generator();
    const std::string_view alphabet = tollivar::AlphabetSymbols;
    auto join = [](const std::vector<std::string>& pieces) {
        std::string text;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            text += (i > 0 ? std::string(FieldSeparator) : "") + pieces[i];
        }
        return text;
    };
    const std::string first(alphabet.substr(0, 48)), second(alphabet.substr(48));
    // Reversed, so that the reflector pairs position x with 95 - x, while the plugboard pairs x
    // with x + 48 for the first half. As the rotors are in alphabet order, the first character can
    // be worked by hand: position 0 goes to 48, is reflected to 47 and leaves as 95.
    const std::string reversed(second.rbegin(), second.rend());
    const std::string ordered = join({first, second, std::string(alphabet), std::string(alphabet),
                                      std::string(alphabet), first, reversed});
    std::string repeating = generated;
    repeating[154] = repeating[155];
    const std::string text = std::string(alphabet) + "Hello, World! 0123 " + std::string(alphabet);
    // Built with a count, since adding the literal "\0" to a string would add nothing. The
    // alphabet has no NUL, so it marks clearly where the setting ends.
    const std::string nul(1, '\0');

    seed("enigma_setting", "generated", generated + nul + text);
    seed("enigma_setting", "in-order", ordered + nul + text);
    seed("enigma_setting", "repeating-rotor", repeating + nul + text + text);
    // Rotors of 5, 5 and 2 symbols go to the Stepper. There the plugboard turns a into d, whose
    // position 35 is past the end of rotor 1, so the very first character fails.
    seed("enigma_setting", "short-pieces",
         join({"abc", "de", "fghij", "klmno", "pq", "rs", "tu"}) + nul + "abcdefghij");
    // splitSetting stops after seven pieces, so the extra one is ignored.
    seed("enigma_setting", "eight-pieces",
         generated + std::string(FieldSeparator) + "x" + nul + "text");
    seed("enigma_setting", "one-piece", first + nul);
    seed("enigma_setting", "line-break-in-text", generated + nul + "two\nlines");
}

void sealedTexts() {
    const Key& key = fuzz::masterKey();
    seed("unseal_text", "empty", "");
    seed("unseal_text", "ascii", SealText(key, "plain ASCII text\nwith two lines"));
    seed("unseal_text", "utf8", SealText(key, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91"));
    // C0 AF is a two-byte form of the slash and ED A0 80 a surrogate, both of which UTF-8 forbids.
    seed("unseal_text", "overlong", SealText(key, "\xC0\xAF and \xED\xA0\x80"));
    seed("unseal_text", "cut-short", SealText(key, "ends inside \xE2\x82"));
}

void csvFiles() {
    const std::string generic = "title,username,password,notes\r\n";
    seed("csv_file", "keepassxc",
         "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
         "\"Last Modified\",\"Created\"\n"
         "\"Root\",\"github\",\"octo\",\"p,w\"\"1\",\"https://github.com/\",\"one\ntwo\","
         "\"JBSWY3DP\",\"0\",\"\",\"\"\n"
         "\"Root\",\"\",\"Jos\xC3\xA9\",\"pw\",\"https://www.example.org:8443/x\",\"\",\"\",\"0\","
         "\"\",\"\"\n");
    // The byte order mark is a literal of its own because a hex escape takes in all hex digits
    // that follow it, and "folder" begins with one.
    seed("csv_file", "bitwarden",
         "\xEF\xBB\xBF"
         "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
         "login_password,login_totp\n"
         "Social,1,login,Twitter,\"a \"\"note\"\"\",\"pin: 1\nkey: 2\",0,https://t.example,"
         "bird,pw,JBSWY3DP\n"
         ",,card,Visa,,,0,,,,\n"
         ",,login,TWITTER,,,0,,x,\xF0\x9F\x94\x91,\n");
    seed("csv_file", "chrome",
         "name,url,username,password,note\r\n"
         ",https://shop.example.net/,bob,pw,\"line 1\r\nline 2\"\r\n"
         "x,https://xy.org/,carl,pw,\r\n");
    seed("csv_file", "firefox",
         "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\","
         "\"timeCreated\",\"timeLastUsed\",\"timePasswordChanged\"\r\n"
         "\"https://a.example\",\"ann\",\"pw\",,\"https://a.example\",\"{g}\",\"1\",\"2\","
         "\"3\"\r\n"
         "\"http://[::1]:8080\",\"J\xC3\xBCrgen\",\"pw\",\"Realm\",,\"{h}\",\"1\",\"2\",\"3\"\r\n");
    seed("csv_file", "generic",
         generic + "\"A title far longer than thirty characters\",u,pw,\"a\rb\"\r\n" +
             "same,u,pw,\r\nSAME,u,pw,\r\nsame (2),u,pw,\r\nab,u,,\r\n");
    seed("csv_file", "unclosed-quote", generic + "\"open,u,pw,\r\n");
    seed("csv_file", "short-row", generic + "only,two\r\n");
}

// Check files: the lines above the check line, which the target seals itself, and whole
// files under a nonce of nothing but zeros, so that the seeds come out the same every time.
void checkFiles() {
    const CheckKey key(DeriveKey(fuzz::MasterPassword));
    const std::string value = std::string(24, '1') + ":" + std::string(32, 'A');
    // This name hides the function lines() until the end of checkFiles. The tag is the key's own,
    // since a check file with a different tag counts as one written under another master password.
    const std::string lines = "Tollivar check file 1\nkey " + crypto::toHex(key.tag()) +
                              "\ncredentials " + value + "\nkey-list " + value + "\nentries " +
                              value + " " + value + "\n";
    seed("check_file", "lines", lines);
    seed("check_file", "whole", withCheckLine(lines, key, crypto::GmacNonce{}));
    const std::string part = std::string(24, '2') + ":" + std::string(32, 'B');
    seed("check_file", "appended",
         withCheckLine("Tollivar check file 1\nkey " + crypto::toHex(key.tag()) + "\nentries " +
                           value + ":8000 " + value + ":8000+" + part + ":8804\n",
                       key, crypto::GmacNonce{}));
    seed("check_file", "unchecked-entries",
         withCheckLine("Tollivar check file 1\nkey " + crypto::toHex(key.tag()) + "\ncredentials " +
                           value + "\n",
                       key, crypto::GmacNonce{}));
}

// TOTP secrets: URIs with their parameters, base32 as people type it, and notes.
void totpSecrets() {
    seed("totp_secret", "uri",
         "otpauth://totp/Bank:alice?secret=JBFHX9CSUMMI2IFV&issuer=Bank%20Ltd");
    seed("totp_secret", "uri-sha256",
         "otpauth://totp/X?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&algorithm=SHA256&digits=8&"
         "period=60");
    seed("totp_secret", "uri-sha512", "otpauth://totp/?algorithm=sha512&secret=gezd+gnbv&digits=7");
    seed("totp_secret", "base32", "jbsw y3dp ehpk 3pxp");
    seed("totp_secret", "base32-padded", "GEZDGNBV====");
    // The last word is a literal of its own, or its first letter would be read as one more digit
    // of the escape.
    seed("totp_secret", "notes",
         "url: https://example.org\x1FTOTP: JBFHX9CSUMMI2IFV\x1F"
         "end");
    seed("totp_secret", "notes-uri", "first\notpauth://totp/a?secret=MZXW6===&period=0\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    // The result is dropped: the call comes first so that any draws it makes are over before the
    // scripted source below exists.
    fuzz::keyListText();
    // Nothing uses this by name, but it has to live until the last seed is written. The functions
    // below draw in the order they are called, so a new draw or a changed order alters the seeds
    // that come after it.
    const testing::ScriptedRandom repeatable(0xc0de);
    recordFiles();
    keyLists();
    shares();
    settings();
    sealedTexts();
    csvFiles();
    checkFiles();
    totpSecrets();
    return 0;
}
