#!/usr/bin/env bash
# Fails, naming file and line, on an #include "…" under src/ that points up a floor or into
# a front end, or on two units (a source file with its header) that include each other.
# The floors, lowest first; a folder may include its own floor and the ones below it:
#   platform < cipher < entries < formats < vault < account < modules < link < the front ends
#   and inside the interface: ui/widgets < ui/frame < ui/dialogs < ui/screens < ui/app
# The front ends, src/cli, src/ui and src/host, never include each other.
set -euo pipefail
SRC="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src" && pwd)}"
cd "$SRC"

find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort |
    xargs grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
    awk -F: '
    function rank(path,    parts, n) {
        n = split(path, parts, "/")
        if (parts[1] == "ui") {
            if (n < 3) return 90
            return (parts[2] in uiRank) ? uiRank[parts[2]] : -1
        }
        return (parts[1] in engineRank) ? engineRank[parts[1]] : -1
    }
    function unit(path) { sub(/\.(h|cpp)$/, "", path); return path }
    BEGIN {
        split("platform cipher entries formats vault account modules link", e, " ")
        for (i in e) engineRank[e[i]] = i * 10
        engineRank["cli"] = 90
        engineRank["host"] = 90
        split("widgets frame dialogs screens app", u, " ")
        for (i in u) uiRank[u[i]] = 90 + i
        bad = 0
    }
    {
        file = $1; line = $2
        text = $0; sub(/^[^:]*:[^:]*:/, "", text)
        match(text, /"[^"]*"/)
        target = substr(text, RSTART + 1, RLENGTH - 2)
        split(target, t, "/")
        if (rank(target) < 0) next # not one of ours: a generated or system header
        split(file, f, "/")
        from = rank(file); to = rank(target)
        if (from < 0 && !(file in homeless)) {
            homeless[file] = 1
            printf "%s:%s: %s is in no floor; add its folder to %s\n", file, line, file, "tests/layout/include_floors.sh"
            bad = 1
        } else if (from < 0) {
            next
        } else if (f[1] != t[1] && from >= 90 && to >= 90) {
            printf "%s:%s: includes %s: the front ends never include each other\n", file, line, target
            bad = 1
        } else if (to > from) {
            printf "%s:%s: includes %s, which is a higher floor\n", file, line, target
            bad = 1
        }
        if (unit(file) != unit(target)) {
            edge[unit(file) SUBSEP unit(target)] = file ":" line
        }
    }
    END {
        for (k in edge) {
            split(k, p, SUBSEP)
            if ((p[2] SUBSEP p[1]) in edge && p[1] < p[2]) {
                printf "%s and %s include each other (%s, %s)\n", p[1], p[2], edge[k], edge[p[2] SUBSEP p[1]]
                bad = 1
            }
        }
        if (!bad) print "Every include under src/ points down a floor, and no two units include each other."
        exit bad
    }'
