#!/usr/bin/env bash
# Sets up a Debian 12 machine for Tollivar and builds it: installs every missing package
# (as root, or through sudo), then configures and builds into build/.
# Sourced by run.sh, test.sh and bench.sh; BUILD_DIR and BUILD_TYPE may be set first.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${BUILD_TYPE:-Release}"

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libssl-dev
    qt6-base-dev
    libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    echo "Installing missing packages: ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
fi

werror=OFF
if [ -n "${CI:-}" ]; then
    werror=ON
fi
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DTOLLIVAR_WERROR="$werror"
cmake --build "$BUILD_DIR"
