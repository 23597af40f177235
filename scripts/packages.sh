#!/usr/bin/env bash
# The package list and its installer. Sourced by the setup scripts.

PACKAGE_LIST="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/packages.list"

# The packages of scripts/packages.list needed for any of the named kinds, one a line.
listed_packages() {
    local kinds=" $* "
    awk -v kinds="$kinds" '!/^[[:space:]]*(#|$)/ && index(kinds, " " $2 " ") { print $1 }' \
        "$PACKAGE_LIST"
}

# Installs every named Debian package that is not installed yet (as root, or through sudo).
install_missing_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}
