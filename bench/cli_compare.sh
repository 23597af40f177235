#!/usr/bin/env bash
# Times this tree's tollivar-cli against a reference build, command by command, on vaults of
# 1,000, 10,000 and 100,000 entries, on two cores (taskset -c 0,1) and on all of them: one
# hyperfine call per command, size and CPU set, both builds in it, and pass too for ls, show,
# add and search up to 10,000 entries. Each build works on its own copy of the same vault
# file; a command that changes the vault gets its files back before each run, so that every
# run starts from the same bytes.
#
# Prints, per CPU set, the median wall time and the mean CPU time (user + system) of each
# command as a Markdown table, with the ratio new/old, and flags a ratio over the limit
# (1.10 on two cores, 1.35 on all), a CPU time that went up, and a command behind pass.
# Writes the tables into docs/benchmarks.md between its cli-compare markers when it has them,
# and into $OUT when that is set.
#
#   OLD_CLI=PATH    the reference tollivar-cli, as it is
#   OLD_REV=REV     or the revision to build it from (default 7c94e92): a temporary git
#                   worktree in a scratch folder, only the tollivar-cli target, Release
#   SIZES="..."     the vault sizes (default "1000 10000 100000")
#   RUNS=N          the most runs per command (default 10); fewer of one that takes seconds
#   SKIP_SETUP=1    take BUILD_DIR and the installed programs as they are
#
# The new build is BUILD_DIR's, set up and built as by scripts/setup.sh, with the bench
# packages of scripts/packages.list (hyperfine, pass, GnuPG).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SETUP_KINDS="build run test bench"
source "$ROOT/scripts/setup.sh"
NEW_CLI="$BUILD_DIR/src/cli/tollivar-cli"
MAKE_VAULT="$BUILD_DIR/bench/tollivar_bench_vault"
OLD_CLI="${OLD_CLI:-}"
OLD_REV="${OLD_REV:-7c94e92}"
RUNS="${RUNS:-10}"
read -r -a SIZES <<<"${SIZES:-1000 10000 100000}"
# Above this many entries pass is not run: pass grep alone would take most of an hour a run.
PASS_MOST=10000
CPU_SETS=(two all)
declare -A LIMIT=([two]=1.10 [all]=1.35)
declare -A PIN=([two]="taskset -c 0,1" [all]="")
declare -A TITLE=([two]="Two cores (\`taskset -c 0,1\`)" [all]="All $(nproc) cores")
COMMANDS=(ls show search add edit rm import-csv merge export-csv backup verify passwd)
DATA=AppData/Roaming/Tollivar

WORK="$(mktemp -d /tmp/tollivar-compare.XXXXXX)"
OLD_SOURCE=""

cleanup() {
    gpgconf --kill gpg-agent >/dev/null 2>&1 || true
    if [ -n "$OLD_SOURCE" ]; then
        git -C "$ROOT" worktree remove --force "$OLD_SOURCE" >/dev/null 2>&1 || true
        git -C "$ROOT" worktree prune
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# The reference tollivar-cli of OLD_REV, built in a worktree of its own; only its binary stays
# in use, and the worktree goes at the end.
build_old() {
    OLD_SOURCE="$WORK/old-source"
    echo "== Building tollivar-cli of $OLD_REV"
    git -C "$ROOT" worktree add --quiet --detach "$OLD_SOURCE" "$OLD_REV"
    cmake -S "$OLD_SOURCE" -B "$WORK/old-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTOLLIVAR_BUILD_TESTS=OFF -DTOLLIVAR_BUILD_BENCHMARKS=OFF >"$WORK/old-build.log"
    cmake --build "$WORK/old-build" --target tollivar-cli >>"$WORK/old-build.log"
    OLD_CLI="$WORK/old-build/src/cli/tollivar-cli"
}

if [ -n "$OLD_CLI" ]; then
    OLD_NAME="$OLD_CLI"
else
    OLD_NAME="$(git -C "$ROOT" rev-parse --short "$OLD_REV")"
    build_old
fi
for program in "$OLD_CLI" "$NEW_CLI" "$MAKE_VAULT"; do
    if [ ! -x "$program" ]; then
        echo "No $program: build it first." >&2
        exit 2
    fi
done
NEW_NAME="$(git -C "$ROOT" rev-parse --short HEAD)"
if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
    NEW_NAME+=" with changes"
fi

# Nothing here reads or writes the real home folder.
export HOME="$WORK/home"
mkdir -p "$HOME"
source "$ROOT/bench/cli_common.sh"
cat "$WORK/credentials" - >"$WORK/credentials+new" <<'LINES'
another benchmark master password
another benchmark master password
LINES
# generic_csv FILE PREFIX: a generic CSV export of 10 entries titled PREFIX-01 to PREFIX-10.
generic_csv() {
    {
        echo 'title,username,password,notes'
        for i in $(seq -w 1 10); do
            echo "$2-$i,$2$i@example.org,Csv-pass-$i!,one of ten"
        done
    } >"$1"
}
generic_csv "$WORK/import.csv" imported

# make_vault N: the vault of N entries, made once into $pristine; each build gets a copy of it
# (reset_homes). $merge_file is its entries file with 10 entries more, for merge.
make_vault() {
    local n="$1" extra="$WORK/size-$1/extra"
    pristine="$WORK/size-$n/pristine"
    mkdir -p "$pristine"
    "$MAKE_VAULT" "$pristine" "$n"
    cp -a "$pristine" "$extra"
    generic_csv "$WORK/merged.csv" merged
    HOME="$extra" "$OLD_CLI" import-csv "$WORK/merged.csv" <"$WORK/credentials" >/dev/null
    merge_file="$WORK/size-$n/merge/Data3.dat"
    mkdir -p "$(dirname "$merge_file")"
    cp "$extra/$DATA/Data3.dat" "$merge_file"
    rm -rf "$extra"
}

reset_homes() {
    local build
    for build in old new; do
        rm -rf "${home[$build]}"
        cp -a "$pristine" "${home[$build]}"
    done
}

# restore FILE...: the command that puts these vault files back as made, in @HOME@.
restore() {
    local from=() file
    for file in "$@"; do
        from+=("$pristine/$DATA/$file")
    done
    # What the new build's computer saw of the vault goes too: the files put back are older.
    echo "rm -rf @HOME@/.local/state/tollivar; cp -a ${from[*]} @HOME@/$DATA/"
}
RESTORE_ENTRIES=(Data3.dat tollivar.check)
RESTORE_ALL=(Data1.dat Data2.dat Data3.dat tollivar.check)

declare -A home cli result checked
cli[old]="$OLD_CLI"
cli[new]="$NEW_CLI"

# check_once WHO NAME PREPARE COMMAND: runs it once, untimed, and stops here unless it succeeds.
check_once() {
    local who="$1" name="$2"
    if [ -n "${checked[$who,$name,$n]:-}" ]; then
        return 0
    fi
    if ! { sh -c "$3" && sh -c "$4"; } >"$WORK/check.out" 2>"$WORK/check.err"; then
        echo "$name of $who failed at $n entries: $4" >&2
        tail -n 5 "$WORK/check.err" >&2
        exit 1
    fi
    checked[$who,$name,$n]=1
}

# medians_and_cpu CSV: per command of a hyperfine CSV export, in order, the median wall time
# and the mean user + system time, in milliseconds.
medians_and_cpu() {
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; next }
        { printf "%.1f %.1f\n", $column["median"] * 1000,
                  ($column["user"] + $column["system"]) * 1000 }' "$1"
}

# measure SET NAME INPUT PREPARE ARGUMENTS [PASS_COMMAND PASS_PREPARE]
# Times `tollivar-cli ARGUMENTS <INPUT` of both builds in one hyperfine call, after PREPARE
# before each run (empty: none); @HOME@ in them is each build's own home. An empty
# PASS_COMMAND times Tollivar alone.
measure() {
    local set="$1" name="$2" input="$3" prepare="$4" arguments="$5"
    local pass="${6:-}" pass_prepare="${7:-:}"
    local csv="$WORK/$set-$name-$n.csv" build warmup=1
    local commands=() prepares=()
    for build in old new; do
        local command="HOME=${home[$build]} ${cli[$build]} ${arguments//@HOME@/${home[$build]}} <$input"
        local before="${prepare//@HOME@/${home[$build]}}"
        check_once "$build" "$name" "${before:-:}" "$command"
        commands+=(-n "$build $name" "$command")
        prepares+=(--prepare "${before:-:}")
    done
    if [ -n "$pass" ]; then
        check_once pass "$name" "$pass_prepare" "$pass"
        commands+=(-n "pass $name" "$pass")
        prepares+=(--prepare "$pass_prepare")
        # pass grep takes a minute a run at 10,000 entries: one cold run is enough.
        if [ "$name" = search ]; then
            warmup=0
        fi
    fi
    if [ -z "$prepare" ] && [ "$pass_prepare" = : ]; then
        prepares=()
    fi
    echo "== $name, $n entries, ${TITLE[$set]}"
    # shellcheck disable=SC2086 # PIN is a command and its arguments, or nothing
    ${PIN[$set]} hyperfine --style basic --warmup "$warmup" --min-runs 1 --max-runs "$RUNS" \
        --export-csv "$csv" "${prepares[@]}" "${commands[@]}" >&2
    local whos=(old new pass) row=0 median cpu
    while read -r median cpu; do
        result[$set,$name,$n,${whos[row]}]="$median $cpu"
        row=$((row + 1))
    done < <(medians_and_cpu "$csv")
}

# measure_all SET: every command of both builds at $n entries, on that CPU set.
measure_all() {
    local set="$1" creds="$WORK/credentials" both="$WORK/credentials+password"
    local last middle with_pass
    last=$(printf 'site-%05d' $((n - 1)))
    middle=$(printf 'site-%05d' $((n / 2)))
    with_pass=$([ "$n" -le "$PASS_MOST" ] && echo yes || echo)
    local entries all
    entries="$(restore "${RESTORE_ENTRIES[@]}")"
    all="$(restore "${RESTORE_ALL[@]}")"
    reset_homes

    measure "$set" ls "$creds" "" ls ${with_pass:+"pass ls"}
    measure "$set" show "$creds" "" "show $last" ${with_pass:+"pass show $last"}
    measure "$set" search "$creds" "" "search user999@" ${with_pass:+"pass grep user999@"}
    measure "$set" add "$both" "$entries" "add bench-entry" \
        ${with_pass:+"pass insert -m bench-entry <$WORK/password"} \
        ${with_pass:+"pass rm -f bench-entry >/dev/null 2>&1 || true"}
    measure "$set" edit "$both" "$entries" "edit $middle -p"
    measure "$set" rm "$creds" "$entries" "rm $middle"
    measure "$set" import-csv "$creds" "$entries" "import-csv $WORK/import.csv --format generic"
    measure "$set" merge "$creds" "$entries" "merge $merge_file"
    measure "$set" export-csv "$creds" "rm -f @HOME@/export.csv" "export-csv @HOME@/export.csv"
    measure "$set" backup "$creds" "" backup
    # After backup, so that both sets are checked.
    measure "$set" verify "$creds" "" verify
    measure "$set" passwd "$WORK/credentials+new" "$all" passwd
}


# above A B FACTOR: whether A > B * FACTOR.
above() {
    awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { exit !(a > b * f) }'
}

# table SET: the Markdown table of one CPU set, and a count of what it flags.
table() {
    local set="$1" limit="${LIMIT[$1]}" over=0 more_cpu=0 behind=0
    echo "### ${TITLE[$set]}: limit ${limit}×"
    echo
    echo "| command | entries | old ms | new ms | new/old | old CPU ms | new CPU ms | pass ms | flags |"
    echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |"
    local name n old_ms old_cpu new_ms new_cpu pass_ms pass_cpu ratio flags
    for name in "${COMMANDS[@]}"; do
        for n in "${SIZES[@]}"; do
            read -r old_ms old_cpu <<<"${result[$set,$name,$n,old]}"
            read -r new_ms new_cpu <<<"${result[$set,$name,$n,new]}"
            read -r pass_ms _ <<<"${result[$set,$name,$n,pass]:-- -}"
            ratio=$(awk -v a="$new_ms" -v b="$old_ms" 'BEGIN { printf "%.2f", a / b }')
            flags=""
            if above "$new_ms" "$old_ms" "$limit"; then
                flags+=", **over ${limit}×**"
                over=$((over + 1))
            fi
            if above "$new_cpu" "$old_cpu" 1; then
                flags+=", CPU up $(awk -v a="$new_cpu" -v b="$old_cpu" \
                    'BEGIN { printf "%.1f%%", (a / b - 1) * 100 }')"
                more_cpu=$((more_cpu + 1))
            fi
            if [ "$pass_ms" != - ] && above "$new_ms" "$pass_ms" 1; then
                flags+=", **behind pass**"
                behind=$((behind + 1))
            fi
            echo "| \`$name\` | $(grouped "$n") | $old_ms | $new_ms | $ratio | $old_cpu | $new_cpu" \
                "| ${pass_ms/#-/not run} | ${flags#, } |"
        done
    done
    echo
    echo "Over the limit: $over; more CPU time: $more_cpu; behind pass: $behind."
}

for n in "${SIZES[@]}"; do
    home[old]="$WORK/size-$n/old"
    home[new]="$WORK/size-$n/new"
    make_vault "$n"
    if [ "$n" -le "$PASS_MOST" ]; then
        make_store "$WORK/size-$n/store" "$n"
    fi
    export PASSWORD_STORE_DIR="$WORK/size-$n/store"
    for set in "${CPU_SETS[@]}"; do
        measure_all "$set"
    done
    # The next size's vault takes the room.
    rm -rf "$WORK/size-$n"
done

tables="$WORK/tables.md"
{
    echo "Reference (old): tollivar-cli of $OLD_NAME; new: $NEW_NAME, built in $BUILD_DIR."
    echo "Median wall time and mean CPU time (user + system) of up to $RUNS hyperfine runs a"
    echo "command; each build on its own copy of the same vault, put back before each run of a"
    echo "command that changes it. pass is timed for ls, show, add and search (\`pass grep\`) up to"
    echo "$(grouped "$PASS_MOST") entries. $(date -u +%Y-%m-%d), $(nproc) cores."
    for set in "${CPU_SETS[@]}"; do
        echo
        table "$set"
    done
} >"$tables"
cat "$tables"

if [ -n "${OUT:-}" ]; then
    cp "$tables" "$OUT"
    echo "Saved the tables to $OUT."
fi
page="$ROOT/docs/benchmarks.md"
if [ -f "$page" ] && grep -q '<!-- cli-compare:begin -->' "$page" &&
    grep -q '<!-- cli-compare:end -->' "$page"; then
    awk -v tables="$tables" '
        /<!-- cli-compare:begin -->/ { print; while ((getline line < tables) > 0) print line; skip = 1; next }
        /<!-- cli-compare:end -->/ { skip = 0 }
        !skip' "$page" >"$WORK/benchmarks.md"
    cp "$WORK/benchmarks.md" "$page"
    echo "Wrote the tables into $page."
fi
