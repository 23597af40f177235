#!/usr/bin/env bash
# The include check on a small tree that breaks each of its rules once: each must be named.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
output="$(bash "$here/include_floors.sh" "$here/fixture")"
status=$?
echo "$output"
expected=(
    "cipher/Rotor.h:2: includes vault/Vault.h, which is a higher floor"
    "cli/Main.cpp:1: includes ui/frame/Dialog.h: the front ends never include each other"
    "vault/Journal and vault/Lock include each other"
)
failed=0
[ "$status" -ne 0 ] || { echo "The check passed a tree that breaks its rules."; failed=1; }
for line in "${expected[@]}"; do
    grep -qF "$line" <<<"$output" || { echo "Not named: $line"; failed=1; }
done
exit "$failed"
