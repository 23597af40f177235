#!/usr/bin/env bash
# Writes the manual pages and the bash completion from the programs' own help, so that they
# say what the programs say.
#
#   cli_docs.sh manual TEMPLATE OUTPUT VERSION DATE FILES [PROGRAM]
#   cli_docs.sh completion PROGRAM OUTPUT
#
# In a manual's TEMPLATE, @VERSION@ and @DATE@ are replaced, and a line @FILES@ by the file
# FILES. With PROGRAM (the built tollivar-cli), a line @DESCRIPTION@ takes the paragraph of
# its --help after the usage, @COMMANDS@ a subsection for every command made of the
# command's own --help, @SECRETS@ the paragraph on secrets and @EXIT_STATUS@ the exit line.
set -euo pipefail

# The names of the commands, as the overview lists them.
command_names() {
    "$1" --help | awk '/^Commands:$/ { on = 1; next } on && /^$/ { exit } on { print $1 }'
}

# One command's --help without its usage line and the exit line that every command shares.
command_details() {
    "$1" "$2" --help | awk 'NR > 2 && !/^Exit status:/' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# The arguments after the command's name, from its usage line.
command_synopsis() {
    "$1" "$2" --help | sed -n "1s/^Usage: [^ ]* $2 *//p"
}

# Each option of a command's --help, a line each: the option, then "value" if it takes one.
command_options() {
    "$1" "$2" --help | awk '/^  -/ { print $1, ($2 ~ /^[A-Z_]+$/ ? "value" : "") }'
}

# Text to roff: backslashes kept, a leading dot or quote kept as text, and the hyphen of an
# option (after a space, a bracket, a bar or another hyphen) as a minus sign.
ROFF_ESCAPE='
function roff(text,    out, i, c, before) {
    gsub(/\\/, "\\e", text)
    out = ""
    before = " "
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "-" && index(" ([|-", before) > 0) {
            out = out "\\-"
        } else {
            out = out c
        }
        before = c
    }
    if (out ~ /^[.'"'"']/) {
        out = "\\&" out
    }
    return out
}'

# A command's help as roff: its lines are filled, a blank line starts a paragraph, and each
# option line (two spaces, then a hyphen) becomes a tagged paragraph whose more indented
# following lines continue its text.
details_to_roff() {
    awk "$ROFF_ESCAPE"'
        function end_item() {
            if (item != "") {
                print roff(item)
                item = ""
                left_item = 1
            }
        }
        /^$/ { end_item(); blank = 1; next }
        /^  -/ {
            end_item()
            option = $1
            rest = substr($0, index($0, option) + length(option))
            value = ""
            if (match(rest, /^ [A-Z_]+/)) {
                value = substr(rest, 2, RLENGTH - 1)
                rest = substr(rest, RLENGTH + 1)
            }
            sub(/^ +/, "", rest)
            print ".TP"
            if (value != "") {
                print ".BI " roff(option) " \" " value "\""
            } else {
                print ".B " roff(option)
            }
            item = rest
            blank = 0
            next
        }
        item != "" && /^     +[^ -]/ { sub(/^ +/, ""); item = item " " $0; next }
        {
            end_item()
            if (blank || left_item) {
                print ".PP"
            }
            blank = 0
            left_item = 0
            print roff($0)
        }
        END { end_item() }
    '
}

# The paragraph of the overview after the one that starts with first.
overview_paragraph() {
    "$1" --help | awk -v first="$2" 'BEGIN { RS = "" }
        found { print; exit }
        index($0, first) == 1 { found = 1 }'
}

manual() {
    local template="$1" output="$2" version="$3" date="$4" files="$5" program="${6:-}"
    local work
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' RETURN
    cp "$files" "$work/FILES"
    if [ -n "$program" ]; then
        overview_paragraph "$program" 'Usage:' | awk "$ROFF_ESCAPE"'{ print roff($0) }' \
            >"$work/DESCRIPTION"
        overview_paragraph "$program" 'Commands:' | awk "$ROFF_ESCAPE"'{ print roff($0) }' \
            >"$work/SECRETS"
        "$program" --help | awk "$ROFF_ESCAPE"'/^Exit status:/ { print roff($0) }' \
            >"$work/EXIT_STATUS"
        local name synopsis
        for name in $(command_names "$program"); do
            synopsis="$(command_synopsis "$program" "$name")"
            printf '.SS "%s"\n' "$(printf '%s' "$name${synopsis:+ $synopsis}" |
                awk "$ROFF_ESCAPE"'{ print roff($0) }')"
            command_details "$program" "$name" | details_to_roff
        done >"$work/COMMANDS"
        if [ ! -s "$work/COMMANDS" ] || [ ! -s "$work/DESCRIPTION" ] ||
            [ ! -s "$work/SECRETS" ] || [ ! -s "$work/EXIT_STATUS" ]; then
            echo "cli_docs.sh: $program --help is not laid out as expected." >&2
            exit 1
        fi
    fi
    awk -v work="$work" -v version="$version" -v date="$date" '
        /^@[A-Z_]+@$/ {
            file = work "/" substr($0, 2, length($0) - 2)
            while ((getline line < file) > 0) print line
            close(file)
            next
        }
        { gsub(/@VERSION@/, version); gsub(/@DATE@/, date); print }
    ' "$template" >"$output.new"
    if grep -q '^@[A-Z_]*@$' "$output.new"; then
        echo "cli_docs.sh: $template has a part this run does not fill." >&2
        exit 1
    fi
    mv "$output.new" "$output"
}

completion() {
    local program="$1" output="$2" name commands="" cases=""
    for name in $(command_names "$program"); do
        commands+="$name "
        local options="" values=""
        while read -r option takes; do
            options+="$option "
            if [ "$takes" = value ]; then
                values+="$option|"
            fi
        done < <(command_options "$program" "$name")
        cases+="        $name) options=\"${options}--help\"; values=\"${values%|}\" ;;"$'\n'
    done
    cat >"$output.new" <<EOF
# bash completion for tollivar-cli: its commands, then each command's options. Titles and
# other values are not offered: they live in the sealed vault.
_tollivar_cli() {
    local cur="\${COMP_WORDS[COMP_CWORD]}" prev="\${COMP_WORDS[COMP_CWORD - 1]}"
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "${commands}--help --version" -- "\$cur")
        return
    fi
    local options="" values=""
    case "\${COMP_WORDS[1]}" in
${cases}    esac
    # The word after an option that takes a value is that value.
    if [ -n "\$values" ] && [[ "|\$values|" == *"|\$prev|"* ]]; then
        return
    fi
    if [[ "\$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "\$options" -- "\$cur")
    fi
}
complete -F _tollivar_cli tollivar-cli
EOF
    mv "$output.new" "$output"
}

mode="$1"
shift
case "$mode" in
    manual) manual "$@" ;;
    completion) completion "$@" ;;
    *)
        echo "usage: cli_docs.sh manual|completion ..." >&2
        exit 2
        ;;
esac
