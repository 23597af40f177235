#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test, the Debian package's among them; then
# builds the engine and its tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs them; then builds every fuzz target into build-fuzz/ and runs
# each over its seeds and for a few seconds more (scripts/fuzz.sh --check).
set -euo pipefail
SETUP_KINDS="build run test package fuzz"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600

SANITIZE_DIR="${SANITIZE_DIR:-$ROOT/build-asan}"
cmake -S "$ROOT" -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLLIVAR_SANITIZE=ON -DTOLLIVAR_BUILD_BENCHMARKS=OFF -DTOLLIVAR_WERROR="$werror"
cmake --build "$SANITIZE_DIR"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    ctest --test-dir "$SANITIZE_DIR" --output-on-failure --timeout 900

FUZZ_WERROR="$werror" bash "$ROOT/scripts/fuzz.sh" --check
