#!/usr/bin/env bash
# The daily loop of the desktop program beside KeePassXC's: unlock, find an entry by its title
# and copy its password, add an entry with a generated password, lock. Both programs on the
# same 1,000 entries, under Xvfb with openbox as the window manager, driven by keys sent
# through XTest at 10 a second (bench/daily_loop.py); each step is timed from its first key.
# One program at a time, started once, RUNS rounds each (default 5) after an untimed first
# sign-in and lock; prints the medians as a Markdown table.
#
# Sets up and builds first, as scripts/bench.sh does, and installs the bench packages of
# scripts/packages.list (KeePassXC, Xvfb, openbox, xdotool, xclip, python3-xlib among them).
# With SKIP_SETUP=1 it uses the programs already in BUILD_DIR and those already installed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SETUP_KINDS="build run test bench"
source "$ROOT/scripts/setup.sh"
RUNS="${RUNS:-5}"
ENTRIES=1000
PYTHON=/usr/bin/python3 # Debian's, which has python3-xlib
DRIVER="$ROOT/bench/daily_loop.py"
for program in "$BUILD_DIR/src/ui/tollivar" "$BUILD_DIR/src/cli/tollivar-cli" \
    "$BUILD_DIR/bench/tollivar_bench_vault"; do
    if [ ! -x "$program" ]; then
        echo "No $program: build it first." >&2
        exit 2
    fi
done

WORK="$(mktemp -d /tmp/tollivar-daily.XXXXXX)"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

# The benchmark's account and the entry to find, the same in both: not anyone's secrets.
USER_NAME="benchmark user"
MASTER="benchmark master password"
TARGET=site-00500
TARGET_PASSWORD='Target-pass-500!'

echo "== Making the vaults of $ENTRIES entries" >&2
mkdir -p "$WORK/tollivar-home" "$WORK/keepassxc-home"
"$BUILD_DIR/bench/tollivar_bench_vault" "$WORK/tollivar-home" "$ENTRIES"
# Every entry has the same password: the one to find gets its own, so that the clipboard
# tells whether the filter found it.
printf '%s\n%s\n%s\n' "$USER_NAME" "$MASTER" "$TARGET_PASSWORD" |
    HOME="$WORK/tollivar-home" "$BUILD_DIR/src/cli/tollivar-cli" edit "$TARGET" -p >/dev/null
"$PYTHON" "$DRIVER" make-xml "$WORK/entries.xml" "$ENTRIES" "$TARGET" "$TARGET_PASSWORD"
printf '%s\n%s\n' "$MASTER" "$MASTER" |
    keepassxc-cli import -q -p "$WORK/entries.xml" "$WORK/keepassxc-home/bench.kdbx" \
        >/dev/null 2>"$WORK/import.log" || { cat "$WORK/import.log" >&2; exit 1; }
rm "$WORK/entries.xml"

screen_number=$((90 + RANDOM % 100))
Xvfb ":$screen_number" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$screen_number"
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$screen_number" ] && break
    sleep 0.1
done
# A window manager gives the new window the keyboard, as on a desktop.
HOME="$WORK" openbox >"$WORK/openbox.log" 2>&1 &
pids+=($!)
sleep 1

cat >"$WORK/settings.json" <<JSON
{
  "runs": $RUNS,
  "tollivar": "$BUILD_DIR/src/ui/tollivar",
  "cli": "$BUILD_DIR/src/cli/tollivar-cli",
  "runtime": "$BUILD_DIR/runtime",
  "tollivar_home": "$WORK/tollivar-home",
  "keepassxc_home": "$WORK/keepassxc-home",
  "keepassxc_db": "$WORK/keepassxc-home/bench.kdbx",
  "user": "$USER_NAME",
  "master": "$MASTER",
  "target": "$TARGET",
  "target_password": "$TARGET_PASSWORD",
  "add_user": "me@example.org"
}
JSON
"$PYTHON" "$DRIVER" run "$WORK/settings.json"
