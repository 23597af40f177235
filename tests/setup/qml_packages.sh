#!/usr/bin/env bash
# Fails when a QML module that the project imports comes from a Debian package that the
# setup does not install: a machine that has the package from earlier work would hide that.
#
#   qml_packages.sh PACKAGE_LIST QML_FOLDER SOURCE_FOLDER... [--without PACKAGE]
#
# Each import line of the project's QML (files, and QML written into C++ sources) names a
# module; its qmldir under QML_FOLDER must exist, and the package that owns it (dpkg -S)
# must be listed for "run". --without drops a package from the list first, to show that
# the check notices.
set -uo pipefail

list="$1"
qml_folder="$2"
shift 2
sources=()
without=""
while (($#)); do
    if [ "$1" = "--without" ]; then
        without="$2"
        shift 2
    else
        sources+=("$1")
        shift
    fi
done

mapfile -t run_packages < <(awk -v without="$without" \
    '!/^[[:space:]]*(#|$)/ && $2 == "run" && $1 != without { print $1 }' "$list")

mapfile -t modules < <(
    grep -rhoE --include='*.qml' --include='*.cpp' --include='*.h' \
        '^[[:space:]]*import[[:space:]]+[A-Za-z][A-Za-z0-9_.]*' "${sources[@]}" |
        awk '{ print $2 }' | sort -u)

if ((${#modules[@]} == 0)); then
    echo "No QML import was found under ${sources[*]}: the check is looking in the wrong place."
    exit 1
fi

failures=0
for module in "${modules[@]}"; do
    # The project's own module is built into the program.
    if [ "$module" = "Tollivar" ]; then
        continue
    fi
    qmldir="$qml_folder/${module//.//}/qmldir"
    if [ ! -f "$qmldir" ]; then
        echo "FAIL: the QML module $module is not on this machine (no $qmldir)."
        failures=$((failures + 1))
        continue
    fi
    owner="$(dpkg -S "$qmldir" 2>/dev/null | head -n1 | cut -d: -f1)"
    if [ -z "$owner" ]; then
        echo "FAIL: no Debian package owns $qmldir, the QML module $module."
        failures=$((failures + 1))
    elif ! printf '%s\n' "${run_packages[@]}" | grep -qxF -- "$owner"; then
        echo "FAIL: the QML module $module comes from the package $owner," \
            "which $(basename "$list") does not list for \"run\"."
        failures=$((failures + 1))
    else
        echo "ok: $module from $owner"
    fi
done
exit $((failures > 0))
