#!/usr/bin/env bash
# scripts/check-includes on small made-up trees: the forms stand above the
# dialing and the import, two files of a folder that include each other are
# refused, a file and its own header are one unit, and the tree itself passes.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnivel-checkincludes.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
# tree NAME: a fresh made-up clone in $work/NAME with the script; files are
# added with add.
tree() {
    root=$work/$1
    mkdir -p "$root/scripts"
    cp "$here/scripts/check-includes" "$root/scripts/"
}
add() {
    local file=$root/src/$1
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" >"$file"
}
# check NAME EXPECTED-EXIT EXPECTED-TEXT
check() {
    local said rc=0
    said=$(python3 "$root/scripts/check-includes" 2>&1) || rc=$?
    if [ "$rc" != "$2" ] || [[ "$said" != *"$3"* ]]; then
        echo "FAIL: $1: exit $rc, said: $said (wanted exit $2 and \"$3\")"
        failed=1
    else
        echo "ok: $1"
    fi
}

tree forms-above
add ui/SettingsForm.cpp '#include "SettingsForm.h"' '#include "dialing/DialFront.h"' \
    '#include "import/ContactImport.h"'
add ui/SettingsForm.h '#include "shell/FormFront.h"'
add dialing/DialFront.h '#include "shell/FormFront.h"'
check "a form includes the dialing and the import" 0 "includes go one way"

tree dialing-below
add dialing/HandOverGate.cpp '#include "ui/MainForm.h"'
check "the dialing includes a form" 1 \
    "src/dialing/HandOverGate.cpp -> ui/MainForm.h: includes from a layer above"

tree import-below
add import/ImportWindow.cpp '#include "ui/Twips.h"'
check "the import includes a form" 1 "src/import/ImportWindow.cpp -> ui/Twips.h"

tree unit-pair
add windows/MainWindow.h '#include "ui/MainForm.h"'
add windows/MainWindow.cpp '#include "MainWindow.h"' '#include "windows/RecentCallsWindow.h"'
add windows/RecentCallsWindow.h '#include "dialing/RecentCallsForm.h"'
add windows/RecentCallsWindow.cpp '#include "RecentCallsWindow.h"' '#include "windows/MainWindow.h"'
check "two windows include each other" 1 \
    "src/windows/MainWindow and src/windows/RecentCallsWindow include each other"

tree unit-pair-bare
add ui/A.h '#include "B.h"'
add ui/B.cpp '#include "A.h"'
check "two headers include each other by bare names" 1 "src/ui/A and src/ui/B include each other"

tree cycle-below
add dialing/DialCycle.cpp '#include "DialCycle.h"' '#include "ui/MainForm.h"'
check "the dial cycle includes the main window's logic" 1 \
    "src/dialing/DialCycle.cpp -> ui/MainForm.h: includes from a layer above"

said=$("$here/scripts/check-includes") || { echo "FAIL: the tree itself: $said"; failed=1; }
exit $failed
