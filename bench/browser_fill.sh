#!/usr/bin/env bash
# Times the browser extension against the desktop program signed in to a vault of 10,000
# entries (the vault maker's, and three of the test site's github.test): the fill shortcut
# from the key press to both fields filled, and the popup from its opening to its entries
# drawn, RUNS times each (default 30), in a headful Chromium under Xvfb and openbox, keys
# pressed by xdotool. Prints a table (bench/browser_fill.mjs measures; bench/BrowserBench.cpp
# is the program).
#
# Sets up and builds first, as scripts/bench.sh does (Xvfb, openbox, xdotool, Chromium and
# node are test packages). With SKIP_SETUP=1 it uses the programs already in BUILD_DIR.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SETUP_KINDS="build run test"
source "$ROOT/scripts/setup.sh"
ENTRIES="${ENTRIES:-10000}"

for program in "$BUILD_DIR/bench/tollivar_bench_vault" "$BUILD_DIR/bench/tollivar_browser_bench"; do
    if [ ! -x "$program" ]; then
        echo "$program is not built: build it (cmake --build \"$BUILD_DIR\")." >&2
        exit 1
    fi
done

# puppeteer-core, pinned by tests/browser's package-lock.json, where the browser tests have it.
npm_dir="$BUILD_DIR/tests/browser/npm"
if [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
    mkdir -p "$npm_dir"
    cp "$ROOT/tests/browser/package.json" "$ROOT/tests/browser/package-lock.json" "$npm_dir/"
    (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --prefer-offline >/dev/null)
fi

WORK="$(mktemp -d /tmp/tollivar-browser-bench.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/home"
"$BUILD_DIR/bench/tollivar_bench_vault" "$WORK/home" "$ENTRIES"

printf 'The browser extension on a vault of %s entries, %s cores:\n\n' \
    "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$ENTRIES")" "$(nproc)"
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    "$BUILD_DIR/bench/tollivar_browser_bench" "$WORK/home"
