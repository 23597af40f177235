#!/usr/bin/env bash
# Times whole runs of tollivar-cli (start-up, ls, show, add, rm, search) on vaults of 1,000
# and 10,000 entries, prints the medians as a Markdown table and writes that table into
# README.md between its cli-bench markers.
#
# Sets up and builds first, as scripts/bench.sh does. With SKIP_SETUP=1 it uses the
# binaries already in BUILD_DIR instead. RUNS sets the runs per command (default 21).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -n "${SKIP_SETUP:-}" ]; then
    BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
else
    source "$ROOT/scripts/setup.sh"
fi
CLI="$BUILD_DIR/src/cli/tollivar-cli"
MAKE_VAULT="$BUILD_DIR/bench/tollivar_bench_vault"
RUNS="${RUNS:-21}"
SIZES=(1000 10000)

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# The account the vault maker signs up with: a benchmark's, not anyone's secret. It goes to
# the program on standard input, as a script would give it.
printf 'benchmark user\nbenchmark master password\n' >"$WORK/credentials"
{ cat "$WORK/credentials"; printf 'an entry password\n'; } >"$WORK/credentials+password"

# Milliseconds of one run, from bash's own clock so that no helper process is timed.
time_run() {
    local input="$1"
    shift
    local start=$EPOCHREALTIME
    "$@" <"$input" >/dev/null
    local end=$EPOCHREALTIME
    echo "$((${end/[.,]/} - ${start/[.,]/}))"
}

# The median of microsecond figures on standard input, in milliseconds.
median_ms() {
    sort -n | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f", m / 1000 }'
}

measure() {
    local input="$1"
    shift
    for ((i = 0; i < RUNS; i++)); do
        time_run "$input" "$@"
    done | median_ms
}

declare -A result
result[true]=$(measure /dev/null /bin/true)
result[startup]=$(measure /dev/null "$CLI" --help)

for n in "${SIZES[@]}"; do
    home="$WORK/home-$n"
    mkdir -p "$home"
    "$MAKE_VAULT" "$home" "$n"
    last=$(printf 'site-%05d' $((n - 1)))

    # The program finds its files through HOME, like any program of the platform.
    result[ls,$n]=$(export HOME="$home"; measure "$WORK/credentials" "$CLI" ls)
    result[show,$n]=$(export HOME="$home"; measure "$WORK/credentials" "$CLI" show "$last")
    result[search,$n]=$(export HOME="$home"; measure "$WORK/credentials" "$CLI" search "user999@")
    # Each added entry is removed again, so every run sees a vault of n entries.
    adds="$WORK/add-$n" removes="$WORK/rm-$n"
    (
        export HOME="$home"
        for ((i = 0; i < RUNS; i++)); do
            time_run "$WORK/credentials+password" "$CLI" add "bench-$i" >>"$adds"
            time_run "$WORK/credentials" "$CLI" rm "bench-$i" >>"$removes"
        done
    )
    result[add,$n]=$(median_ms <"$adds")
    result[rm,$n]=$(median_ms <"$removes")
done

table="$WORK/table.md"
{
    echo "| command | 1,000 entries | 10,000 entries |"
    echo "| --- | --- | --- |"
    for command in ls show add rm search; do
        echo "| \`tollivar-cli $command\` | ${result[$command,1000]} ms | ${result[$command,10000]} ms |"
    done
    echo
    echo "Start-up, \`tollivar-cli --help\`: ${result[startup]} ms (\`true\` on the same machine: ${result[true]} ms)."
    echo "Medians of $RUNS whole-process runs each."
} >"$table"
cat "$table"

readme="$ROOT/README.md"
if grep -q '<!-- cli-bench:begin -->' "$readme"; then
    awk -v table="$table" '
        /<!-- cli-bench:begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
        /<!-- cli-bench:end -->/ { skip = 0 }
        !skip' "$readme" >"$WORK/README.md"
    cp "$WORK/README.md" "$readme"
    echo "Wrote the table into $readme."
fi
