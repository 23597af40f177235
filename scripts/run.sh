#!/usr/bin/env bash
# Sets up the machine, builds, and starts Tollivar.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
echo "Tollivar's engine is built; the desktop interface is not part of the build yet."
