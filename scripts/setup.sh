#!/usr/bin/env bash
# Sets up a Debian 12 machine for Tollivar and builds it: installs every missing package
# (as root, or through sudo), then configures and builds into build/.
# Sourced by run.sh, test.sh, bench.sh, package.sh and the benchmark scripts under bench/;
# BUILD_DIR, BUILD_TYPE and SETUP_KINDS (the kinds of scripts/packages.list to install) may
# be set first. With SKIP_SETUP=1 it installs and builds nothing: the build in BUILD_DIR is
# taken as it is.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
if [ -n "${SKIP_SETUP:-}" ]; then
    return 0
fi

source "$ROOT/scripts/packages.sh"
read -r -a kinds <<<"${SETUP_KINDS:-build run test}"
mapfile -t PACKAGES < <(listed_packages "${kinds[@]}")

# npm fetches the interface's font; a Node.js from elsewhere may bring its own npm.
if ! command -v npm >/dev/null 2>&1; then
    PACKAGES+=(npm)
fi

install_missing_packages "${PACKAGES[@]}"

# Montserrat, under the SIL Open Font License, from the npm registry. Without it the program
# runs in Qt's default font, so a registry out of reach is only a warning.
fetch_fonts() {
    local fonts="$ROOT/Fonts"
    if [ -f "$fonts/Montserrat-Regular.ttf" ] && [ -f "$fonts/Montserrat-Bold.ttf" ]; then
        return 0
    fi
    local work
    work="$(mktemp -d)"
    if (cd "$work" && timeout 180 npm pack --silent "@expo-google-fonts/montserrat@0.4.2" \
            >/dev/null 2>&1) &&
        tar -xzf "$work"/*.tgz -C "$work" package/400Regular/Montserrat_400Regular.ttf \
            package/700Bold/Montserrat_700Bold.ttf package/LICENSE_FONT; then
        mkdir -p "$fonts"
        cp "$work/package/400Regular/Montserrat_400Regular.ttf" "$fonts/Montserrat-Regular.ttf"
        cp "$work/package/700Bold/Montserrat_700Bold.ttf" "$fonts/Montserrat-Bold.ttf"
        cp "$work/package/LICENSE_FONT" "$fonts/OFL.txt"
    else
        echo "Warning: the Montserrat font could not be fetched from the npm registry;" \
            "Tollivar will use Qt's default font." >&2
    fi
    rm -rf "$work"
}
fetch_fonts

werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DTOLLIVAR_WERROR="$werror"
cmake --build "$BUILD_DIR"
