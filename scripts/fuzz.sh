#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) into build-fuzz/ and runs them.
#
#   bash scripts/fuzz.sh                      every target for 60 seconds each, one after another
#   bash scripts/fuzz.sh record_file 600      one target for ten minutes
#   bash scripts/fuzz.sh --seeds              writes the seed corpus in fuzz/corpus/ again
#   bash scripts/fuzz.sh --check [SECONDS]    what scripts/test.sh runs: every target over each
#                                             of its seeds, then for SECONDS (5) more; fails
#                                             when any input crashes a target
#
# Inputs a run finds worth keeping go to build-fuzz/corpus/<target>/, crashing ones to
# build-fuzz/artifacts/; the seeds in fuzz/corpus/ are only read. --check starts from the
# seeds alone each time: what it finds goes to build-fuzz/check/ and is dropped by the next
# check, but for crashing inputs, which go to build-fuzz/artifacts/ too.
set -euo pipefail

case "${1:-}" in
-h | --help)
    # The comment above, without its marks.
    sed -n '2,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//; p}' "${BASH_SOURCE[0]}"
    exit 0
    ;;
-*)
    if [ "$1" != --seeds ] && [ "$1" != --check ]; then
        echo "fuzz.sh: unknown option $1; see bash scripts/fuzz.sh --help" >&2
        exit 2
    fi
    ;;
esac

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
TARGETS=(record_file user_key_list share_text share_file enigma_setting unseal_text csv_file check_file totp_secret)

source "$ROOT/scripts/packages.sh"
mapfile -t PACKAGES < <(listed_packages build fuzz)
install_missing_packages "${PACKAGES[@]}"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLLIVAR_FUZZ=ON -DTOLLIVAR_WERROR="${FUZZ_WERROR:-ON}" >/dev/null
# Only the fuzz targets: other programs in the tree are not what this build checks.
cmake --build "$BUILD_DIR" --target make_fuzz_corpus "${TARGETS[@]/#/fuzz_}"

if [ "${1:-}" = "--seeds" ]; then
    rm -rf "$ROOT/fuzz/corpus"
    "$BUILD_DIR/fuzz/make_fuzz_corpus" "$ROOT/fuzz/corpus"
    exit 0
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ARTIFACTS="$BUILD_DIR/artifacts"

# What a failed run logged, without libFuzzer's progress lines, and the closing line.
report_failure() {
    local target="$1" log="$2" what="$3" input="$4"
    local progress='^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|RELOAD)|^(Executed|Running:) '
    grep -Ev "$progress" "$log" >&2 || true
    echo "fuzz $target: FAILED $what; the input is ${input:-not saved (see the log above)}" >&2
    if [ -n "$input" ]; then
        echo "    to run it again: ${BUILD_DIR#"$ROOT/"}/fuzz/fuzz_$target ${input#the seed }" >&2
    fi
}

# The seeds one by one and then a short run from them. Prints one closing line, the
# failure's log before it; returns 1 when an input crashed the target or hung it.
check_target() {
    local target="$1" seconds="$2"
    local binary="$BUILD_DIR/fuzz/fuzz_$target"
    local work="$BUILD_DIR/check/corpus/$target" log="$BUILD_DIR/check/$target.log"
    local options=(-timeout=25 "-artifact_prefix=$ARTIFACTS/$target-")
    rm -rf "$work"
    mkdir -p "$work" "$ARTIFACTS"

    # Given as files, each seed is run once and named as it runs: a failure names its seed.
    # The seeds as make_fuzz_corpus writes them today are run too, unless they are the kept
    # ones byte for byte.
    local folders=("$ROOT/fuzz/corpus/$target") fresh="$BUILD_DIR/check/seeds/$target"
    if ! diff -rq "${folders[0]}" "$fresh" >/dev/null 2>&1; then
        folders+=("$fresh")
        echo "Note: make_fuzz_corpus now writes other $target seeds than fuzz/corpus/ holds;" \
            "bash scripts/fuzz.sh --seeds writes them there."
    fi
    local seeds
    mapfile -t seeds < <(find "${folders[@]}" -type f 2>/dev/null | sort)
    if ((${#seeds[@]} == 0)); then
        echo "fuzz $target: FAILED, no seeds in fuzz/corpus/$target" >&2
        return 1
    fi
    if ! "$binary" "${options[@]}" "${seeds[@]}" >"$log" 2>&1; then
        local seed
        seed="$(sed -n 's/^Running: //p' "$log" | tail -n 1)"
        report_failure "$target" "$log" "on a seed" "the seed ${seed#"$ROOT/"}"
        return 1
    fi

    if ! "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        "$work" "$ROOT/fuzz/corpus/$target" >"$log" 2>&1; then
        local unit
        unit="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)"
        report_failure "$target" "$log" "after fuzzing from its seeds" "$unit"
        return 1
    fi
    local final runs speed
    final="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
    echo "fuzz $target: passed ${#seeds[@]} seeds and $runs runs in $seconds s ($speed/s);" \
        "$(echo "$final" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' || true)"
}

if [ "${1:-}" = "--check" ]; then
    seconds="${2:-5}"
    rm -rf "$BUILD_DIR/check"
    mkdir -p "$BUILD_DIR/check"
    "$BUILD_DIR/fuzz/make_fuzz_corpus" "$BUILD_DIR/check/seeds"
    failed=()
    for target in "${TARGETS[@]}"; do
        if ! check_target "$target" "$seconds"; then
            failed+=("$target")
        fi
    done
    if ((${#failed[@]} > 0)); then
        echo "Fuzz check failed for: ${failed[*]}" >&2
        exit 1
    fi
    echo "Fuzz check passed: ${#TARGETS[@]} targets, $SECONDS s with the build."
    exit 0
fi

chosen=("${TARGETS[@]}")
if [ $# -ge 1 ]; then
    chosen=("$1")
fi
seconds="${2:-60}"

for target in "${chosen[@]}"; do
    if [ ! -x "$BUILD_DIR/fuzz/fuzz_$target" ]; then
        echo "No fuzz target '$target'. The targets: ${TARGETS[*]}" >&2
        exit 2
    fi
    mkdir -p "$BUILD_DIR/corpus/$target" "$ARTIFACTS"
    echo "== $target for $seconds s"
    "$BUILD_DIR/fuzz/fuzz_$target" "$BUILD_DIR/corpus/$target" "$ROOT/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$ARTIFACTS/$target-"
done
