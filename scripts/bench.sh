#!/usr/bin/env bash
# Sets up the machine, builds, and runs every benchmark. Arguments go to Google Benchmark,
# for example: scripts/bench.sh --benchmark_format=json --benchmark_out=bench.json
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
"$BUILD_DIR/bench/tollivar_bench" "$@"
