#!/usr/bin/env bash
# Sets up the machine, builds, and makes the Debian package build/tollivar_VERSION_ARCH.deb.
# Install it with: apt-get install ./build/tollivar_*.deb
set -euo pipefail
SETUP_KINDS="build run test package"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR"
