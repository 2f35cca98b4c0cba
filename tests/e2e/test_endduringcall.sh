#!/usr/bin/env bash
# Told to end (SIGTERM) while a dial waits for the modem's answer, the program
# still hangs up before it goes: "+++" with a second of quiet on each side,
# then "ATH", and only then does the process end.
source "$(dirname "$0")/lib.sh"

start_display
folder=$(make_program_folder)
printf '[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=20000\r\nPause4=20000\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"
export TARNIVEL_COM1=$E2E_WORK/com1
"$E2E_BUILD/tarnivel-modemsim" --link "$TARNIVEL_COM1" --log "$E2E_WORK/modem.log" \
    --never-answer >/dev/null &
E2E_PIDS+=($!)
wait_for 50 test -e "$TARNIVEL_COM1" || fail "the modem simulator did not start"

start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
click_in "$main" 60 45        # Ann
xdotool key Return
wait_for 50 grep -q 'DIAL 555-0101' "$E2E_WORK/modem.log" || fail "the dial did not start"

kill -TERM "$TARNIVEL_PID"
wait_for 100 process_gone "$TARNIVEL_PID" || fail "SIGTERM during the dial did not end the program"
grep -q HANGUP "$E2E_WORK/modem.log" || fail "the program ended without hanging up: $(cat "$E2E_WORK/modem.log")"

# The time each of the hang-up's sends reached the modem; empty where it
# came in one read with another.
time_of() {
    { grep " RX $1 |" "$E2E_WORK/modem.log" || true; } | tail -n1 | cut -d' ' -f1
}
escape=$(time_of '2B 2B 2B')
hangup=$(time_of '41 54 48 0D')
[ -n "$escape" ] && [ -n "$hangup" ] ||
    fail "the hang-up's sends came without quiet between them: $(grep ' RX ' "$E2E_WORK/modem.log")"
awk -v e="$escape" -v h="$hangup" 'BEGIN { exit !(h - e >= 1.0) }' ||
    fail "ATH came $escape -> $hangup, without the escape's quiet after \"+++\""
# The ending cut the settings' 20 s pauses short.
awk -v e="$escape" -v h="$hangup" 'BEGIN { exit !(h - e < 10) }' ||
    fail "the settings' pause held the ending: $escape -> $hangup"
pass "SIGTERM during a dial: +++, a second's quiet, ATH, then the program ends"

# The window closed while a dial waits: "Program will exit after modem
# hangup." comes up, and the wait stands still while it is on screen; once
# it is answered, the modem is hung up and the program ends.
printf '[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=200\r\nPause4=200\r\n' >"$folder/TARNIVEL.INI"
: >"$E2E_WORK/modem.log"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show again"
click_in "$main" 60 45        # Ann
xdotool key Return
wait_for 50 grep -q 'DIAL 555-0101' "$E2E_WORK/modem.log" || fail "the second dial did not start"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
box=$(message_box 'Tarnivel Pro97' "$main" '' 50) || fail "no message after the close during the dial"
sleep 1.5
! grep -q HANGUP "$E2E_WORK/modem.log" || fail "the modem was hung up while the message was on screen"
! process_gone "$TARNIVEL_PID" || fail "the program ended under its message"
answer "$box"
wait_for 100 process_gone "$TARNIVEL_PID" || fail "the program did not end after the hang-up"
grep -q HANGUP "$E2E_WORK/modem.log" || fail "the program ended without hanging up: $(cat "$E2E_WORK/modem.log")"
pass "closed during a dial: the wait stands while the message is up, then the hang-up and the end"
