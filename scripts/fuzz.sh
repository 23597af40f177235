#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) into build-fuzz/ and runs them.
#
#   bash scripts/fuzz.sh                      every target for 60 seconds each, one after another
#   bash scripts/fuzz.sh record_file 600      one target for ten minutes
#   bash scripts/fuzz.sh --seeds              writes the seed corpus in fuzz/corpus/ again
#
# Inputs a run finds worth keeping go to build-fuzz/corpus/<target>/, crashing ones to
# build-fuzz/artifacts/; the seeds in fuzz/corpus/ are only read.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
TARGETS=(record_file user_key_list share_text share_file enigma_setting unseal_text csv_file)

source "$ROOT/scripts/packages.sh"
mapfile -t PACKAGES < <(listed_packages build fuzz)
install_missing_packages "${PACKAGES[@]}"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLLIVAR_FUZZ=ON -DTOLLIVAR_WERROR=ON >/dev/null
# Only the fuzz targets: other programs in the tree are not what this build checks.
cmake --build "$BUILD_DIR" --target make_fuzz_corpus "${TARGETS[@]/#/fuzz_}"

if [ "${1:-}" = "--seeds" ]; then
    rm -rf "$ROOT/fuzz/corpus"
    "$BUILD_DIR/fuzz/make_fuzz_corpus" "$ROOT/fuzz/corpus"
    exit 0
fi

chosen=("${TARGETS[@]}")
if [ $# -ge 1 ]; then
    chosen=("$1")
fi
seconds="${2:-60}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for target in "${chosen[@]}"; do
    if [ ! -x "$BUILD_DIR/fuzz/fuzz_$target" ]; then
        echo "No fuzz target '$target'. The targets: ${TARGETS[*]}" >&2
        exit 2
    fi
    mkdir -p "$BUILD_DIR/corpus/$target" "$BUILD_DIR/artifacts"
    echo "== $target for $seconds s"
    "$BUILD_DIR/fuzz/fuzz_$target" "$BUILD_DIR/corpus/$target" "$ROOT/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$BUILD_DIR/artifacts/$target-"
done
