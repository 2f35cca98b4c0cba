#!/usr/bin/env bash
# Recent calls as a user meets them, with the modem simulator behind COM1: a
# dial from the list is in the log beside the settings file; F9 opens Recent
# Calls and Enter dials the call again, which reaches the modem byte for byte
# as the first dial did. Then a modem that answers NO DIALTONE: the call is
# aborted with Escape and kept with the modem's word.
source "$(dirname "$0")/lib.sh"

tree=(/usr/bin/python3 "$(dirname "$0")/atspi_tree.py")

start_display
start_accessibility_bus
folder=$(make_program_folder)
start_modem() {
    "$E2E_BUILD/tarnivel-modemsim" --link "$E2E_WORK/com1" --log "$E2E_WORK/modem.log" --digit-ms 10 "$@" >/dev/null &
    modem_pid=$!
    E2E_PIDS+=($modem_pid)
    wait_for 50 test -e "$E2E_WORK/com1" || fail "the modem simulator did not start"
}
start_modem
export TARNIVEL_COM1=$E2E_WORK/com1
device=$(readlink -f "$TARNIVEL_COM1")
printf '[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=100\r\nPause4=100\r\n' >"$folder/TARNIVEL.INI"
printf 'Corner Bakery%57s555-0123\r\n' '' >"$folder/TARNIVEL.DIR"
log=$folder/recent-calls.tsv

start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
[ -e "$log" ] && fail "the start wrote the log"

# What the modem received, as hex, one line per read.
received() { grep ' RX ' "$E2E_WORK/modem.log" | sed 's/.* RX \([0-9A-F ]*\) |.*/\1/' | tr '\n' ' ' | tr -s ' '; }

click_in "$main" 60 45        # Corner Bakery
xdotool key Return
wait_for 200 grep -q HANGUP "$E2E_WORK/modem.log" || fail "no hang-up reached the modem: $(cat "$E2E_WORK/modem.log")"
wait_for 100 port_closed "$TARNIVEL_PID" "$device" || fail "the port stayed open after the hang-up"
first=$(received)
[ -n "$first" ] || fail "the modem received nothing"
wait_for 30 test -s "$log" || fail "no log of calls beside the settings file"
[ "$(head -n1 "$log")" = "$(printf 'time\tsource\tname\tnumber\tline\toutcome\tdetail')" ] ||
    fail "the log's header: $(head -n1 "$log" | od -c | head -3)"
sed -n 2p "$log" | grep -qP "^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)\tdirectory\tCorner Bakery\t555-0123\tCOM1 $TARNIVEL_COM1\tdialed\t$" ||
    fail "the log holds: $(cat "$log")"
pass "a dial from the list is logged in recent-calls.tsv, one line of tab-separated fields"

# F9, then Enter on the newest call.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key F9
calls=$(window_named 'Recent Calls') || fail "F9 opened no Recent Calls window"
xdotool windowactivate --sync "$calls" 2>/dev/null || true
xdotool key Return
wait_window_gone 'Recent Calls' || fail "the window stayed after the redial"
wait_for 200 bash -c "[ \$(grep -c HANGUP '$E2E_WORK/modem.log') -eq 2 ]" || fail "the redial reached no modem: $(cat "$E2E_WORK/modem.log")"
wait_for 100 port_closed "$TARNIVEL_PID" "$device" || fail "the port stayed open after the redial"
both=$(received)
[ "$both" = "$first$first" ] || fail "the redial sent other bytes: first $first, then ${both#"$first"}"
wait_for 30 bash -c "[ \$(wc -l <'$log') -eq 3 ]" || fail "the log holds: $(cat "$log")"
tail -n1 "$log" | grep -qP "\tredial\tCorner Bakery\t555-0123\tCOM1 $TARNIVEL_COM1\tdialed\t$" || fail "the log holds: $(cat "$log")"
pass "F9 and Enter dial the call again, byte for byte, and the redial is logged"

# A modem without a dial tone: the status says so, Escape ends the wait, and
# the call is kept with the modem's word.
kill "$modem_pid"
wait_for 50 bash -c "! test -e '$E2E_WORK/com1'" || rm -f "$E2E_WORK/com1"
: >"$E2E_WORK/modem.log"
start_modem --no-dialtone
device=$(readlink -f "$TARNIVEL_COM1")
click_in "$main" 60 45        # Corner Bakery: the redial left nothing selected
xdotool key Return
wait_for 200 grep -q 'DIAL 555-0123' "$E2E_WORK/modem.log" || fail "the dial reached no modem: $(cat "$E2E_WORK/modem.log")"
wait_for 100 grep -q 'ANSWERED NO DIALTONE' "$E2E_WORK/modem.log" || fail "the modem did not answer"
"${tree[@]}" "$TARNIVEL_PID" text 'Modem: NO DIALTONE' >/dev/null ||
    fail "a screen reader does not hear the modem's word in the status panel"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key Escape
wait_for 200 grep -q HANGUP "$E2E_WORK/modem.log" || fail "Escape did not hang up: $(cat "$E2E_WORK/modem.log")"
wait_for 50 bash -c "[ \$(wc -l <'$log') -eq 4 ]" || fail "the log holds: $(cat "$log")"
tail -n1 "$log" | grep -qP "\tdirectory\tCorner Bakery\t555-0123\tCOM1 $TARNIVEL_COM1\taborted\tNO DIALTONE$" || fail "the log holds: $(cat "$log")"
pass "NO DIALTONE shows in the status panel; Escape ends the wait, and the call is logged with the modem's word"

# Add to Directory: the editor opens with the call's name and number in its
# new-entry boxes, and Save New Entry (Alt+S) keeps them.
wait_for 100 port_closed "$TARNIVEL_PID" "$device" || fail "the port stayed open after the abort"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key F9
calls=$(window_named 'Recent Calls') || fail "F9 opened no Recent Calls window"
xdotool windowactivate --sync "$calls" 2>/dev/null || true
xdotool key --clearmodifiers alt+a
editor=$(window_named 'Add or Change Tarnivel Pro97 Entries        ') || fail "Add to Directory opened no editor"
wait_window_gone 'Recent Calls' || fail "Recent Calls stayed open"
xdotool windowactivate --sync "$editor" 2>/dev/null || true
xdotool key --clearmodifiers alt+s
wait_for 50 bash -c "[ \$(grep -c 'Corner Bakery *555-0123' '$folder/TARNIVEL.DIR') -eq 2 ]" ||
    fail "Save New Entry did not keep the call: $(cat "$folder/TARNIVEL.DIR")"
pass "Add to Directory opens the editor with the call's name and number, and Save New Entry keeps them"
