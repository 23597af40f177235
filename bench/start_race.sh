#!/usr/bin/env bash
# Times the desktop program's start against KeePassXC's: from exec to the first visible
# window, under Xvfb without a window manager, polled every 10 ms (bench/first_window.py),
# the two programs alternately ROUNDS times each (default 6), each start in a fresh home
# folder. Prints every start and the medians of both columns.
#
# Sets up and builds first, as scripts/bench.sh does, and installs the bench packages of
# scripts/packages.list (KeePassXC, Xvfb, python3-xlib among them). With SKIP_SETUP=1 it uses
# the programs already in BUILD_DIR and those already installed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SETUP_KINDS="build run test bench"
source "$ROOT/scripts/setup.sh"
ROUNDS="${ROUNDS:-6}"
TOLLIVAR="$BUILD_DIR/src/ui/tollivar"
PYTHON=/usr/bin/python3 # Debian's, which has python3-xlib
POLL="$ROOT/bench/first_window.py"

WORK="$(mktemp -d /tmp/tollivar-start.XXXXXX)"
screen_number=$((90 + RANDOM % 100))
Xvfb ":$screen_number" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$WORK"' EXIT
export DISPLAY=":$screen_number"
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$screen_number" ] && break
    sleep 0.1
done

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

tollivar_times="$WORK/tollivar" keepassxc_times="$WORK/keepassxc"
printf '| round | Tollivar | KeePassXC |\n| --- | --- | --- |\n'
for round in $(seq "$ROUNDS"); do
    home="$WORK/home-$round"
    mkdir -p "$home"
    # Tollivar reads its layout, images and fonts from the working folder.
    ours=$(cd "$BUILD_DIR/runtime" && HOME="$home" "$PYTHON" "$POLL" "$TOLLIVAR")
    theirs=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" "$PYTHON" "$POLL" keepassxc)
    echo "$ours" >>"$tollivar_times"
    echo "$theirs" >>"$keepassxc_times"
    printf '| %s | %s ms | %s ms |\n' "$round" "$ours" "$theirs"
done
printf '| median | %s ms | %s ms |\n' "$(median <"$tollivar_times")" "$(median <"$keepassxc_times")"
