# The pieces both command-line benchmarks share (cli_bench.sh, cli_compare.sh): a throwaway
# GnuPG key for pass, the lines tollivar-cli reads on standard input, an editor for pass
# edit, a pass store of the vault maker's entries, and 100000 written as 100,000.
# Sourced after WORK is set; sets GNUPGHOME, KEY and EDITOR.

# A short path: gpg-agent's socket lives in GNUPGHOME, and socket paths are short.
export GNUPGHOME="$WORK/gnupg"
mkdir -m 700 "$GNUPGHOME"

# A throwaway key without passphrase, as pass would use one unlocked in the agent; the
# elliptic-curve default is pass's fastest choice.
gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
    --quick-gen-key 'Tollivar benchmark <bench@tollivar.invalid>' future-default default never \
    2>/dev/null
KEY="$(gpg --list-keys --with-colons | awk -F: '/^fpr/ { print $10; exit }')"

# The account the vault maker signs up with, a benchmark's, not anyone's secret, and an
# entry's password after it.
printf 'benchmark user\nbenchmark master password\n' >"$WORK/credentials"
printf 'an entry password\n' >"$WORK/password"
cat "$WORK/credentials" "$WORK/password" >"$WORK/credentials+password"

# pass edit hands the decrypted entry to $EDITOR and refuses an unchanged one.
printf '#!/bin/sh\ndate +%%s%%N >"$1"\n' >"$WORK/editor"
chmod +x "$WORK/editor"
export EDITOR="$WORK/editor"

# A pass store of the entries the vault maker writes: the password on the first line, the
# user name and the note after it, one file per entry, encrypted a batch at a time.
make_store() {
    local store="$1" n="$2" plain="$WORK/plain"
    mkdir -p "$store" "$plain"
    for ((i = 0; i < n; i++)); do
        printf 'Xk3!pQ9#mZ2$wL7&\nuser: user%d@example.org\na short note\n' "$i" \
            >"$plain/$(printf 'site-%05d' "$i")"
    done
    find "$plain" -type f -print0 |
        xargs -0 -n 500 gpg --batch --quiet --yes --trust-model always -r "$KEY" --encrypt-files
    find "$plain" -name '*.gpg' -exec mv -t "$store" {} +
    rm -rf "$plain"
    printf '%s\n' "$KEY" >"$store/.gpg-id"
}

# 100000 as 100,000, whatever the locale.
grouped() {
    sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"
}
