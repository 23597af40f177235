#!/usr/bin/env bash
# Checks the Debian package as CI and a person installing it would. One check a run:
#
#   build BUILD_DIR DEB PACKAGE_LIST   makes DEB with CPack, checks its dependencies
#   contents DEB TABLE FONTS           its files against the table
#   validate DEB                       desktop entry, metadata, icons, manual pages
#   manuals DEB VAULT_PATHS_HEADER     the manual pages against the programs
#   completion DEB                     the completion against the help
#   in-place DEB                       the unpacked programs, run from where they unpack
#   install DEB                        installs, uses and removes the package (needs root,
#                                      and CI set or TOLLIVAR_PACKAGE_INSTALL=1)
#   docs DEB RELEASE_DATE FONTS        the copyright file and the changelog
#   lintian DEB                        lintian: fails on its errors, shows its warnings
#
# Exit status 77 means skipped; CTest says so.
set -uo pipefail

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Unpacks DEB into $work/root, as dpkg would lay it out.
unpack() {
    mkdir -p "$work/root"
    dpkg-deb -x "$1" "$work/root" || {
        echo "FAIL: $1 does not unpack"
        exit 1
    }
}

# Text with every run of blanks and line ends made one space.
squeeze() {
    tr -s ' \t\n' '   ' | sed -e 's/^ //' -e 's/ $//'
}

# The commands that tollivar-cli --help lists.
command_names() {
    "$1" --help | awk '/^Commands:$/ { on = 1; next } on && /^$/ { exit } on { print $1 }'
}

# A manual page as plain ASCII text, each paragraph on one line.
rendered() {
    MANWIDTH=1000 LC_ALL=C man -E ascii -l "$1" 2>/dev/null
}

check_build() {
    local build="$1" deb="$2" list="$3"
    rm -f "$deb"
    if ! cpack --config "$build/CPackConfig.cmake" -B "$build" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log"
        echo "FAIL: CPack did not make the package"
        exit 1
    fi
    [ -f "$deb" ] || {
        cat "$work/cpack.log"
        echo "FAIL: CPack did not write $deb"
        exit 1
    }
    echo "made $deb"
    dpkg-deb -f "$deb" Package Version Architecture Depends
    # The names in Depends, without their versions.
    dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -e 's/(.*)//' -e 's/|.*//' | squeeze |
        tr ' ' '\n' >"$work/depends"
    local package
    for package in $(awk '!/^[[:space:]]*(#|$)/ && $2 == "run" { print $1 }' "$list"); do
        grep -qxF "$package" "$work/depends" ||
            fail "Depends lacks $package, which $(basename "$list") lists for \"run\""
    done
    # Every shared library the programs link, or load by its soname when first needed (ICU),
    # comes with a package in Depends.
    unpack "$deb"
    local multiarch soname owner programs
    multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
    programs=("$work/root/usr/bin/tollivar" "$work/root/usr/bin/tollivar-cli")
    objdump -p "${programs[@]}" | awk '$1 == "NEEDED" { print $2 }' >"$work/sonames"
    strings -a "${programs[@]}" | grep -xE 'lib[A-Za-z0-9_+-]+\.so\.[0-9]+' >>"$work/sonames"
    grep -q '^libicuuc\.so\.' "$work/sonames" ||
        fail "the programs name no libicuuc.so.MAJOR to load, so the check cannot see which" \
            "ICU they need"
    for soname in $(sort -u "$work/sonames"); do
        owner="$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | head -n1 | cut -d: -f1)"
        if [ -z "$owner" ]; then
            fail "no package on this machine owns $soname"
        elif ! grep -qxF "$owner" "$work/depends"; then
            fail "the programs load $soname, but Depends lacks its package $owner"
        fi
    done
}

# Mode and path of every file and link in DEB, one a line: -rw-r--r-- /usr/...
package_files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ {
        mode = $1
        for (i = 1; i <= 5; i++) sub(/^[^ ]+ +/, "")
        sub(/^\./, "")
        print mode, $0 }'
}

check_contents() {
    local deb="$1" table="$2" fonts="$3"
    package_files "$deb" | sort >"$work/actual"
    local skip=none
    if [ ! -f "$fonts/Montserrat-Regular.ttf" ]; then
        skip=/usr/share/tollivar/Fonts/
        echo "note: the build has no fonts (the setup could not fetch them), so neither has" \
            "the package"
    fi
    grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$table" | grep -vF " $skip" | sort \
        >"$work/expected"
    if ! diff -u "$work/expected" "$work/actual" >"$work/diff"; then
        fail "the package's files differ from $(basename "$table") (- expected, + in the package):"
        cat "$work/diff"
    fi
    if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep -q .; then
        fail "files not owned by root:"
        dpkg-deb -c "$deb" | awk '$2 != "root/root"'
    fi
}

check_validate() {
    unpack "$1"
    local share="$work/root/usr/share" output
    output="$(desktop-file-validate "$share/applications/tollivar.desktop" 2>&1)" ||
        fail "desktop-file-validate refuses tollivar.desktop"
    # A hint is advice; an error or a warning is not accepted.
    if grep -Eq ': (error|warning):' <<<"$output"; then
        fail "desktop-file-validate: $output"
    elif [ -n "$output" ]; then
        echo "$output"
    fi
    local metainfo
    for metainfo in "$share"/metainfo/*.metainfo.xml; do
        appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"
    done
    # The tree as a whole: the desktop entry the metadata names is there too.
    appstreamcli validate-tree --no-net "$work/root" ||
        fail "appstreamcli refuses the package's tree"
    local icon size
    for icon in "$share"/icons/hicolor/*/apps/tollivar.png; do
        size="$(basename "$(dirname "$(dirname "$icon")")")"
        file -b "$icon" | grep -q "PNG image data, ${size/x/ x }," ||
            fail "the icon in $size is $(file -b "$icon")"
    done
    local page
    for page in "$share"/man/man1/*.1.gz; do
        output="$(man --warnings -l "$page" 2>&1 >/dev/null)"
        [ -z "$output" ] || fail "man warns about $(basename "$page"): $output"
    done
}

check_manuals() {
    local deb="$1" header="$2"
    unpack "$deb"
    local bin="$work/root/usr/bin" man="$work/root/usr/share/man/man1"
    local cli_page tollivar_page
    cli_page="$(rendered "$man/tollivar-cli.1.gz" | squeeze)"
    tollivar_page="$(rendered "$man/tollivar.1.gz" | squeeze)"
    [ -n "$cli_page" ] && [ -n "$tollivar_page" ] || {
        echo "FAIL: the manual pages do not render"
        exit 1
    }

    # Each command's section is its --help: the usage after the program's name, then the
    # rest but the exit line, which the page gives once.
    local names name help
    names="$(command_names "$bin/tollivar-cli")"
    [ -n "$names" ] || fail "tollivar-cli --help lists no command"
    for name in $names; do
        help="$("$bin/tollivar-cli" "$name" --help | sed -e '1s/^Usage: tollivar-cli //' -e '2d' \
            -e '/^Exit status:/d' | squeeze)"
        [[ "$cli_page" == *"$help"* ]] ||
            fail "tollivar-cli.1 does not hold the help of $name as the program gives it: $help"
    done
    # The rest of the overview but its usage, its list of commands and its pointer to the
    # commands' help: what the description, the secrets and the exit statuses say.
    local paragraph
    while IFS= read -r paragraph; do
        [[ "$cli_page" == *"$paragraph"* ]] ||
            fail "tollivar-cli.1 lacks this paragraph of tollivar-cli --help: $paragraph"
    done < <("$bin/tollivar-cli" --help | grep -v '^Run tollivar-cli COMMAND --help' |
        awk 'BEGIN { RS = "" } !/^(Usage|Commands):/ { gsub(/[ \t\n]+/, " "); print }')

    local version
    version="$(dpkg-deb -f "$deb" Version)"
    [ "$("$bin/tollivar" --version)" = "tollivar $version" ] ||
        fail "tollivar --version says \"$("$bin/tollivar" --version)\", the package $version"
    [[ "$tollivar_page" == *"--version Print the version"* ]] || fail "tollivar.1 has no --version"
    local page
    for page in tollivar tollivar-cli; do
        local text="$tollivar_page"
        [ "$page" = tollivar-cli ] && text="$cli_page"
        [[ "$text" == *"Tollivar $version"* ]] || fail "$page.1 is not of version $version"
        # Every file of the vault that the code names.
        local file
        for file in $(grep -oE '"[A-Za-z0-9_]+\.(dat|lock|journal)"' "$header" | tr -d '"' |
            sort -u); do
            [[ "$text" == *"$file"* ]] || fail "$page.1 does not name $file"
        done
    done
    # Where the desktop program reads its layout, images and fonts.
    local entry
    for entry in /usr/share/tollivar/ $(ls "$work/root/usr/share/tollivar"); do
        [[ "$tollivar_page" == *"$entry"* ]] || fail "tollivar.1 does not name $entry"
    done
}

# What completing the words given offers, sorted, one a line; the last word is the one
# being completed.
offered() {
    bash -c 'source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
        _tollivar_cli
        printf "%s\n" "${COMPREPLY[@]}"' completion "$work/completion" "$@" | sed '/^$/d' | sort
}

check_completion() {
    unpack "$1"
    local cli="$work/root/usr/bin/tollivar-cli"
    cp "$work/root/usr/share/bash-completion/completions/tollivar-cli" "$work/completion"
    local names name
    names="$(command_names "$cli")"
    [ "$(offered tollivar-cli "")" = "$(printf '%s\n' $names --help --version | sort)" ] ||
        fail "the commands offered are $(offered tollivar-cli "" | squeeze), not $names"
    [ "$(offered tollivar-cli ba)" = backup ] || fail "\"ba\" does not complete to backup"
    for name in $names; do
        local options option
        options="$("$cli" "$name" --help | awk '/^  -/ { print $1 } END { print "--help" }' | sort)"
        [ "$(offered tollivar-cli "$name" x -)" = "$options" ] ||
            fail "$name: offered $(offered tollivar-cli "$name" x - | squeeze)," \
                "not $(squeeze <<<"$options")"
        # After an option that takes a value, the value is the user's: nothing is offered.
        while read -r option _; do
            [ -n "$(offered tollivar-cli "$name" x "$option" "")" ] &&
                fail "$name $option: something is offered for its value"
            [ -n "$(offered tollivar-cli "$name" x "$option" -)" ] &&
                fail "$name $option: options are offered for its value"
        done < <("$cli" "$name" --help | awk '/^  -/ && $2 ~ /^[A-Z_]+$/ { print $1, $2 }')
    done
}

# Runs the programs found first on PATH as a person would: the versions, a sign-up, an add
# and a list in a home of their own, and the desktop program from a folder with no layout
# file, offscreen, until SIGTERM ends it.
use_programs() {
    local version="$1"
    local home="$work/home" runtime="$work/runtime" empty="$work/empty"
    mkdir -p "$home" "$runtime" "$empty"
    chmod 700 "$runtime"
    echo "using $(command -v tollivar) and $(command -v tollivar-cli)"
    [ "$(tollivar-cli --version)" = "tollivar-cli $version" ] ||
        fail "tollivar-cli --version says \"$(tollivar-cli --version)\", not version $version"
    [ "$(tollivar --version)" = "tollivar $version" ] ||
        fail "tollivar --version says \"$(tollivar --version)\", not version $version"
    printf 'alice user\ns3cret-Pw\ns3cret-Pw\n' | HOME="$home" tollivar-cli signup >/dev/null ||
        fail "tollivar-cli signup failed"
    printf 'alice user\ns3cret-Pw\nentry password\n' |
        HOME="$home" tollivar-cli add github -u alice >/dev/null || fail "tollivar-cli add failed"
    local listed
    listed="$(printf 'alice user\ns3cret-Pw\n' | HOME="$home" tollivar-cli ls)"
    [ "$listed" = github ] || fail "tollivar-cli ls gives \"$listed\", not github"

    (cd "$empty" && HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
        QT_QUICK_BACKEND=software exec tollivar 2>"$work/stderr") &
    local pid=$! status
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "tollivar ended within 5 s with status $?: $(cat "$work/stderr")"
        return
    fi
    [ -s "$work/stderr" ] && fail "tollivar wrote on standard error: $(cat "$work/stderr")"
    kill -TERM "$pid"
    # Generous: a program that ignores SIGTERM is the fault, however slow the machine.
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        wait "$pid"
        fail "tollivar was still running 30 s after SIGTERM"
        return
    fi
    wait "$pid"
    status=$?
    # Ended by the signal itself, or by a quit it turned into: both are a clean end.
    [ "$status" -eq 143 ] || [ "$status" -eq 0 ] ||
        fail "tollivar ended on SIGTERM with status $status"
    [ -s "$work/stderr" ] && fail "tollivar wrote on standard error: $(cat "$work/stderr")"
    echo "tollivar ran for 5 s and ended on SIGTERM (status $status)"
}

check_in_place() {
    unpack "$1"
    PATH="$work/root/usr/bin:$PATH" use_programs "$(dpkg-deb -f "$1" Version)"
}

check_install() {
    local deb
    deb="$(realpath "$1")"
    # It installs and removes a package on this machine: only under CI, or when asked.
    if [ -z "${CI:-}" ] && [ "${TOLLIVAR_PACKAGE_INSTALL:-}" != 1 ]; then
        echo "SKIP: installing the package changes this machine; it runs under CI, or with" \
            "TOLLIVAR_PACKAGE_INSTALL=1 (as root)."
        exit 77
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: installing the package needs root; run the tests as root (as CI does) to" \
            "install it, use it and remove it."
        exit 77
    fi
    if dpkg-query -W -f='${Status}' tollivar 2>/dev/null | grep -q "install ok installed"; then
        echo "SKIP: a tollivar package is installed on this machine already; the check" \
            "installs and removes its own only where there is none."
        exit 77
    fi
    # Global: the exit trap uses it.
    apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
    # A check that fails half-way leaves no package behind.
    trap 'DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove tollivar >/dev/null 2>&1
        rm -rf "$work"' EXIT
    if ! DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >"$work/apt.log" 2>&1; then
        cat "$work/apt.log"
        echo "FAIL: apt-get install $deb failed"
        exit 1
    fi
    echo "installed $deb"
    [ "$(command -v tollivar)" = /usr/bin/tollivar ] || fail "tollivar is not /usr/bin/tollivar"
    use_programs "$(dpkg-deb -f "$deb" Version)"
    # The browsers find the host and Firefox the extension where the package put them.
    local manifest
    for manifest in /etc/chromium/native-messaging-hosts/app.tollivar.browser.json \
        /etc/opt/chrome/native-messaging-hosts/app.tollivar.browser.json \
        /usr/lib/mozilla/native-messaging-hosts/app.tollivar.browser.json; do
        grep -q '"path": *"/usr/bin/tollivar-browser"' "$manifest" ||
            fail "$manifest does not name /usr/bin/tollivar-browser"
    done
    [ "$(tollivar-browser --version)" = "tollivar-browser $(dpkg-deb -f "$deb" Version)" ] ||
        fail "tollivar-browser --version says \"$(tollivar-browser --version)\""
    [ -f "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/browser@tollivar.app/manifest.json" ] ||
        fail "Firefox's system add-on folder does not lead to the extension"
    if ! DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove tollivar >"$work/apt.log" 2>&1; then
        cat "$work/apt.log"
        fail "apt-get remove tollivar failed"
    fi
    dpkg-query -W -f='${Status}' tollivar 2>/dev/null | grep -q "install ok installed" &&
        fail "tollivar is still installed after apt-get remove"
    # The host manifests under /etc are conffiles: a remove keeps them, a purge does not.
    local mode path
    while read -r mode path; do
        [[ "$path" == /etc/* ]] && continue
        [ -e "$path" ] || [ -L "$path" ] && fail "$path is left after apt-get remove"
    done < <(package_files "$deb")
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge tollivar >"$work/apt.log" 2>&1 ||
        fail "apt-get purge tollivar failed"
    while read -r mode path; do
        [ -e "$path" ] && fail "$path is left after apt-get purge"
    done < <(package_files "$deb")
    [ -e /usr/share/tollivar ] && fail "/usr/share/tollivar is left after apt-get remove"
    echo "removed tollivar"
}

# The licenses that the Files paragraphs of a machine-readable copyright file name but no
# paragraph gives the text of, and the Files paragraphs without a Copyright field.
copyright_gaps() {
    awk 'BEGIN { RS = ""; FS = "\n" }
        {
            files = 0; copyright = 0; name = ""; text = 0; field = ""
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^[A-Za-z-]+:/) {
                    field = $i
                    sub(/:.*/, "", field)
                    files = files || field == "Files"
                    copyright = copyright || field == "Copyright"
                    if (field == "License") {
                        name = $i
                        sub(/^License:[ \t]*/, "", name)
                    }
                } else if (field == "License") {
                    text = 1
                }
            }
            if (files && !copyright) print "no Copyright field: " $1
            if (name == "") next
            if (text) defined[name] = 1
            if (files && !text) used[name] = 1
        }
        END {
            for (name in used) if (!(name in defined)) print "no text of the license " name
        }' "$1"
}

check_docs() {
    local deb="$1" release_date="$2" fonts="$3"
    unpack "$deb"
    local doc="$work/root/usr/share/doc/tollivar"
    # The latest entry of the changelog is the package's version, of the release date.
    zcat "$doc/changelog.gz" >"$work/changelog" || fail "changelog.gz does not unpack"
    local version date
    version="$(dpkg-parsechangelog -l "$work/changelog" -S Version)"
    [ "$version" = "$(dpkg-deb -f "$deb" Version)" ] ||
        fail "the changelog's latest entry is of version $version, the package" \
            "$(dpkg-deb -f "$deb" Version)"
    date="$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F)"
    [ "$date" = "$release_date" ] ||
        fail "the changelog's latest entry is dated $date, the release $release_date"

    local copyright="$doc/copyright"
    [ "$(head -n1 "$copyright")" = \
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "the copyright file does not start with the machine-readable format's Format line"
    grep -qx 'Upstream-Name: Tollivar' "$copyright" ||
        fail "the copyright file has no Upstream-Name"
    local gap
    while IFS= read -r gap; do
        fail "the copyright file: $gap"
    done < <(copyright_gaps "$copyright")
    # The font's copyright notice is the one its licence file gives.
    if [ -f "$fonts/OFL.txt" ]; then
        local notice
        notice="$(grep -m1 '^Copyright ' "$fonts/OFL.txt" | sed 's/^Copyright //')"
        grep -qxF "Copyright: $notice" "$copyright" ||
            fail "the copyright file lacks the font's notice: Copyright $notice"
    fi
}

check_lintian() {
    # lintian passes what it cannot read as a package: it must be one.
    dpkg-deb --info "$1" >/dev/null 2>&1 || {
        echo "FAIL: $1 is not a Debian package"
        exit 1
    }
    lintian "$1" >"$work/lintian" 2>&1
    local status=$?
    cat "$work/lintian"
    # 2 is lintian's verdict of an error, which the E: lines below give; 1 is lintian failing.
    ((status != 1)) || fail "lintian did not run"
    local error
    while IFS= read -r error; do
        fail "lintian: $error"
    done < <(grep '^E: ' "$work/lintian")
}

mode="$1"
shift
case "$mode" in
    build) check_build "$@" ;;
    contents) check_contents "$@" ;;
    validate) check_validate "$@" ;;
    manuals) check_manuals "$@" ;;
    completion) check_completion "$@" ;;
    in-place) check_in_place "$@" ;;
    install) check_install "$@" ;;
    docs) check_docs "$@" ;;
    lintian) check_lintian "$@" ;;
    *)
        echo "unknown check $mode"
        exit 2
        ;;
esac
if ((failures > 0)); then
    echo "$failures failed"
    exit 1
fi
echo "passed"
