#!/usr/bin/env bash
# scripts/run's choice of what plays COM1: the modem simulator only where
# neither the environment nor the settings file the program will use names a
# device for it. Runs tarnivel-portchoice as scripts/run does; needs no display.
set -euo pipefail
: "${E2E_BUILD:?E2E_BUILD names the build folder}"
tool=$E2E_BUILD/tarnivel-portchoice
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnivel-portchoice.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
unset TARNIVEL_COM1 TARNIVEL_COM2

grep -q '"$build/tarnivel-portchoice" "$build" 1' "$(dirname "$0")/../../scripts/run" ||
    { echo "FAIL: scripts/run does not ask tarnivel-portchoice about COM1"; exit 1; }

failed=0
# check NAME EXPECTED-EXIT EXPECTED-TEXT FOLDER [VAR=VALUE...]
check() {
    local name=$1 want=$2 text=$3 folder=$4
    shift 4
    local said rc=0
    said=$(env "$@" "$tool" "$folder" 1) || rc=$?
    if [ "$rc" != "$want" ] || [[ "$said" != *"$text"* ]]; then
        echo "FAIL: $name: exit $rc, said: $said (wanted exit $want and \"$text\")"
        failed=1
    else
        echo "ok: $name: $said"
    fi
}

copy=$work/copy # a copy in a folder of its own, as build/ is
mkdir -p "$copy"
check "nothing named: the simulator may take COM1" 0 "names no device" "$copy"
check "the environment names a device" 1 "/dev/ttyUSB0, named by TARNIVEL_COM1" "$copy" \
    TARNIVEL_COM1=/dev/ttyUSB0

printf '[Tarnivel]\r\nCommPort=1\r\n[Ports]\r\nCOM1=bluetooth:00:1A:7D:DA:71:13\r\n' >"$copy/TARNIVEL.INI"
check "a phone chosen in Settings" 1 "bluetooth:00:1A:7D:DA:71:13, chosen in Settings ($copy/TARNIVEL.INI)" "$copy"
check "the environment still comes first" 1 "named by TARNIVEL_COM1" "$copy" TARNIVEL_COM1=/dev/ttyUSB0
# Read as the program reads it: names in any case, blanks around them.
printf '[ports]\n com1 = /dev/ttyACM0 \n' >"$copy/TARNIVEL.INI"
check "a serial device chosen, written by hand" 1 "/dev/ttyACM0, chosen in Settings" "$copy"
printf '[Ports]\r\nCOM2=/dev/ttyACM0\r\nCOM1=\r\n[Other]\r\nCOM1=/dev/ttyS9\r\n' >"$copy/TARNIVEL.INI"
check "only another port chosen" 0 "names no device" "$copy"

# An installed copy keeps its settings in the user's data folder.
installed=$work/prefix/bin
mkdir -p "$installed" "$work/prefix/share/tarnivel" "$XDG_DATA_HOME/tarnivel"
: >"$work/prefix/share/tarnivel/TARNIVEL.HLP"
printf '[Ports]\r\nCOM1=/dev/ttyS9\r\n' >"$installed/TARNIVEL.INI" # not the one it uses
check "an installed copy, nothing in the user's settings" 0 "$XDG_DATA_HOME/tarnivel/TARNIVEL.INI" "$installed"
printf '[Ports]\r\nCOM1=/dev/ttyUSB3\r\n' >"$XDG_DATA_HOME/tarnivel/TARNIVEL.INI"
check "an installed copy, a device in the user's settings" 1 "/dev/ttyUSB3, chosen in Settings" "$installed"
exit $failed
