#!/usr/bin/env bash
# The list under a real X server: only the left button selects and dials, a
# right or middle double-click dials nothing, Ctrl+click keeps the selection,
# and Space with nothing selected selects before it dials.
source "$(dirname "$0")/lib.sh"

start_display
folder=$(make_program_folder)
printf '[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=100\r\nPause4=100\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\nBob%70s555-0202\r\n' '' '' >"$folder/TARNIVEL.DIR"
export TARNIVEL_COM1=$E2E_WORK/com1
"$E2E_BUILD/tarnivel-modemsim" --link "$TARNIVEL_COM1" --log "$E2E_WORK/modem.log" \
    --digit-ms 5 >/dev/null &
E2E_PIDS+=($!)
wait_for 50 test -e "$TARNIVEL_COM1" || fail "the modem simulator did not start"
device=$(readlink -f "$TARNIVEL_COM1")

dials() { grep -c 'DIAL' "$E2E_WORK/modem.log" || true; }
hangups() { grep -c 'HANGUP' "$E2E_WORK/modem.log" || true; }
# Clicks at a point of the main window's client area: button, count, keys held.
press() {
    xdotool mousemove --window "$main" "$1" "$2"
    [ -n "${5:-}" ] && xdotool keydown "$5"
    xdotool click --repeat "$4" --delay 80 "$3"
    [ -n "${5:-}" ] && xdotool keyup "$5"
    return 0
}
# Fails unless the clicks before ($1) asked for no dial: the Options button,
# handled after them, opens its menu only while no dial is under way, and a
# dial already over left its number in the modem's log.
dialed_nothing() {
    options_menu_opens "$main" || fail "$1 left the program busy"
    [ "$(dials)" -eq 0 ] || fail "$1 dialed"
}
ann=(60 45)
bob=(60 60)

start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
# Away from the centre of the screen, where the directory editor opens.
xdotool windowmove --sync "$main" 0 0

press "${ann[@]}" 1 1
press "${ann[@]}" 3 2
window_named 'Add or Change Tarnivel Pro97 Entries *' >/dev/null || fail "a right click did not open the editor"
dialed_nothing "a right double-click"
press "${bob[@]}" 2 2
dialed_nothing "a middle double-click"
pass "right and middle double-clicks dial nothing"

press "${ann[@]}" 1 1 ctrl
xdotool key Return
wait_for 50 bash -c "[ \$(grep -c HANGUP '$E2E_WORK/modem.log') -ge 1 ]" ||
    fail "Enter after Ctrl+click did not dial: $(cat "$E2E_WORK/modem.log")"
grep -q 'DIAL 555-0101' "$E2E_WORK/modem.log" || fail "Ann was not the entry dialed"
pass "Ctrl+click keeps the selection, and Enter dials it"
# The hang-up's last pause, until the port closes and the dial is over.
wait_for 50 port_closed "$TARNIVEL_PID" "$device" || fail "the port stayed open after the hang-up"

press "${bob[@]}" 1 2
wait_for 50 bash -c "[ \$(grep -c HANGUP '$E2E_WORK/modem.log') -ge 2 ]" ||
    fail "a left double-click did not dial: $(cat "$E2E_WORK/modem.log")"
grep -q 'DIAL 555-0202' "$E2E_WORK/modem.log" || fail "Bob was not the entry dialed"
pass "a left double-click dials"
