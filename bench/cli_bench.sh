#!/usr/bin/env bash
# Times tollivar-cli against pass, command by command, on stores of 1,000, 10,000 and 100,000
# entries holding the same entries: one hyperfine call per command and size, both programs in
# it. pass grep is left out at 100,000: one gpg process per entry, it would take most of an
# hour a run.
# Prints the medians as a Markdown table and writes that table into docs/benchmarks.md
# between its cli-bench markers.
#
# Sets up and builds first, as scripts/bench.sh does, and installs the bench packages of
# scripts/packages.list (hyperfine, pass, GnuPG). With SKIP_SETUP=1 it uses the binaries
# already in BUILD_DIR and the programs already installed. RUNS sets the most runs per
# command (default 10); hyperfine makes fewer of a run that takes seconds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SETUP_KINDS="build run test bench"
source "$ROOT/scripts/setup.sh"
CLI="$BUILD_DIR/src/cli/tollivar-cli"
MAKE_VAULT="$BUILD_DIR/bench/tollivar_bench_vault"
RUNS="${RUNS:-10}"
SIZES=(1000 10000 100000)
# Above this many entries pass grep is not run.
PASS_GREP_MOST=10000

WORK="$(mktemp -d /tmp/tollivar-bench.XXXXXX)"
trap 'gpgconf --kill gpg-agent >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
source "$ROOT/bench/cli_common.sh"

# The median in milliseconds of each command of a hyperfine CSV export, in order.
medians_ms() {
    awk -F, 'NR > 1 { printf "%.1f\n", $4 * 1000 }' "$1"
}

declare -A result

# measure NAME SIZE WARMUP TOLLIVAR_COMMAND PASS_COMMAND [TOLLIVAR_PREPARE PASS_PREPARE]
# An empty PASS_COMMAND times Tollivar alone.
measure() {
    local name="$1" n="$2" warmup="$3" tollivar="$4" pass="$5"
    local options=(--style basic --warmup "$warmup" --min-runs 1 --max-runs "$RUNS"
        --export-csv "$WORK/$name-$n.csv")
    local commands=(-n "tollivar-cli $name" "$tollivar")
    if [ $# -gt 5 ]; then
        options+=(--prepare "$6")
    fi
    if [ -n "$pass" ]; then
        commands+=(-n "pass $name" "$pass")
        if [ $# -gt 5 ]; then
            options+=(--prepare "$7")
        fi
    fi
    echo "== $name, $n entries"
    hyperfine "${options[@]}" "${commands[@]}" >&2
    mapfile -t medians < <(medians_ms "$WORK/$name-$n.csv")
    result[tollivar,$name,$n]="${medians[0]} ms"
    result[pass,$name,$n]="${medians[1]:+${medians[1]} ms}"
    result[pass,$name,$n]="${result[pass,$name,$n]:-not run}"
}

hyperfine --style basic --warmup 3 -N --export-csv "$WORK/startup.csv" "$CLI --help" true >&2
mapfile -t startup < <(medians_ms "$WORK/startup.csv")

for n in "${SIZES[@]}"; do
    home="$WORK/home-$n"
    mkdir -p "$home"
    "$MAKE_VAULT" "$home" "$n"
    make_store "$WORK/store-$n" "$n"
    last=$(printf 'site-%05d' $((n - 1)))
    middle=$(printf 'site-%05d' $((n / 2)))
    # The program finds its files through HOME, like any program of the platform.
    export HOME="$home" PASSWORD_STORE_DIR="$WORK/store-$n" EDITOR="$WORK/editor"
    creds="$WORK/credentials" both="$WORK/credentials+password" password="$WORK/password"

    measure ls "$n" 2 "$CLI ls <$creds" "pass ls"
    measure show "$n" 2 "$CLI show $last <$creds" "pass show $last"
    # Content search: pass grep runs gpg once per entry, minutes a run at 10,000 entries.
    grep_command="pass grep user999@"
    if [ "$n" -gt "$PASS_GREP_MOST" ]; then
        grep_command=""
    fi
    measure search "$n" 0 "$CLI search user999@ <$creds" "$grep_command"
    # Each add is undone before the next, and each removed entry put back, untimed, so that
    # every run sees a store of n entries.
    measure add "$n" 2 "$CLI add bench-entry <$both" "pass insert -m bench-entry <$password" \
        "$CLI rm bench-entry <$creds >/dev/null 2>&1 || true" "pass rm -f bench-entry >/dev/null 2>&1 || true"
    measure edit "$n" 2 "$CLI edit $middle -p <$both" "pass edit $middle"
    measure rm "$n" 2 "$CLI rm bench-entry <$creds" "pass rm -f bench-entry" \
        "$CLI add bench-entry <$both >/dev/null 2>&1 || true" "pass insert -m -f bench-entry <$password >/dev/null"
done

table="$WORK/table.md"
{
    header="| command"
    rule="| ---"
    for n in "${SIZES[@]}"; do
        header+=" | Tollivar, $(grouped "$n") entries | pass, $(grouped "$n")"
        rule+=" | --- | ---"
    done
    echo "$header |"
    echo "$rule |"
    for command in ls show search add edit rm; do
        row="| \`$command\`"
        for n in "${SIZES[@]}"; do
            row+=" | ${result[tollivar,$command,$n]} | ${result[pass,$command,$n]}"
        done
        echo "$row |"
    done
    echo
    echo "Start-up, \`tollivar-cli --help\`: ${startup[0]} ms (\`true\` on the same machine: ${startup[1]} ms)."
    echo "Medians of up to $RUNS hyperfine runs a command, fewer of a command whose run takes seconds"
    echo "(\`pass grep\` decrypts every entry, one gpg process each, and is not run above $(grouped "$PASS_GREP_MOST") entries)."
} >"$table"
cat "$table"

page="$ROOT/docs/benchmarks.md"
if grep -q '<!-- cli-bench:begin -->' "$page"; then
    awk -v table="$table" '
        /<!-- cli-bench:begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
        /<!-- cli-bench:end -->/ { skip = 0 }
        !skip' "$page" >"$WORK/benchmarks.md"
    cp "$WORK/benchmarks.md" "$page"
    echo "Wrote the table into $page."
fi
