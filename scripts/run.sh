#!/usr/bin/env bash
# Sets up the machine, builds, and starts Tollivar.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# The program reads its layout file, images and fonts from the working folder.
cd "$BUILD_DIR/runtime"
exec "$BUILD_DIR/src/ui/tollivar"
