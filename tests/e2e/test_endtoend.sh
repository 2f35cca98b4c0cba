#!/usr/bin/env bash
# The whole program as a user meets it, in a fresh folder with the modem
# simulator behind COM1: the first start, an entry added through the editor,
# a dial from the keyboard, a second copy refused, and Exit.
source "$(dirname "$0")/lib.sh"

start_display
folder=$(make_program_folder)
"$E2E_BUILD/tarnivel-modemsim" --link "$E2E_WORK/com1" --log "$E2E_WORK/modem.log" --digit-ms 20 >/dev/null &
E2E_PIDS+=($!)
wait_for 50 test -e "$E2E_WORK/com1" || fail "the modem simulator did not start"
export TARNIVEL_COM1=$E2E_WORK/com1
device=$(readlink -f "$TARNIVEL_COM1")

# A message box is a window of the title asked for that is not the main
# window's size.
main_size=197x286

# First start: three messages, the help, then the main window, topmost.
start_tarnivel "$folder"
for n in 1 2 3; do
    box=$(message_box 'Tarnivel Pro97' '' "$main_size") || fail "message $n of the first start did not show"
    answer "$box"
done
pass "the first start shows three messages"
window_named 'Tarnivel Help' >/dev/null || fail "the help did not open at the first start"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
wait_for 30 is_above "$main" || fail "the main window is not topmost after the first start"
[ "$(od -An -c "$folder/TARNIVEL.INI" | tr -s ' ')" = "$(printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\n' | od -An -c | tr -s ' ')" ] ||
    fail "the settings file holds: $(od -c "$folder/TARNIVEL.INI")"
pass "the settings file is [Tarnivel] CR LF AlwaysOnTop=-1 CR LF"

# A new entry through the editor, opened by a right-click on the list.
click_in "$main" 100 120 3
editor=$(window_named 'Add or Change Tarnivel Pro97 Entries        ') || fail "the editor did not open"
# Always on Top hands the editor a Tab: the focus opens on the number box.
# Each box the focus reaches by the keyboard has its placeholder selected, so
# typing replaces it.
xdotool key shift+Tab         # back to the new name box
xdotool type --delay 20 'Corner Bakery'
xdotool key Return            # on to the new number box
xdotool type --delay 20 '555-0123'
xdotool key alt+s             # Save New Entry
expected=$(printf 'Corner Bakery%57s555-0123\r\n' '' | od -An -tx1)
wait_for 30 bash -c "[ \"\$(od -An -tx1 '$folder/TARNIVEL.DIR' 2>/dev/null)\" = \"$expected\" ]" ||
    fail "TARNIVEL.DIR holds: $(od -c "$folder/TARNIVEL.DIR" 2>&1 | head -5)"
[ "$(od -An -tx1 "$folder/TARNIVEL.DI\$")" = "$expected" ] || fail "TARNIVEL.DI\$ differs"
pass "the entry is in TARNIVEL.DIR and TARNIVEL.DI\$, byte for byte"
xdotool key alt+c             # Close: selects the first entry
wait_window_gone 'Add or Change Tarnivel Pro97 Entries        ' || fail "the editor did not close"

# A dial from the keyboard: Enter on the selected entry.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key Return
wait_for 200 grep -q HANGUP "$E2E_WORK/modem.log" || fail "no hang-up reached the modem: $(cat "$E2E_WORK/modem.log")"
received=$(grep ' RX ' "$E2E_WORK/modem.log" | sed 's/.* RX \([0-9A-F ]*\) |.*/\1/' | tr '\n' ' ')
dial=$(printf 'ATDT555-0123;\r' | od -An -tx1 | tr 'a-f' 'A-F' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
hangup=$(printf 'ATH\r' | od -An -tx1 | tr 'a-f' 'A-F' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
case "$(echo "$received" | tr -s ' ')" in
    "$dial 2B 2B 2B $hangup "*) ;;
    *) fail "the modem received: $received" ;;
esac
grep -q 'DIAL 555-0123 (voice)' "$E2E_WORK/modem.log" || fail "the modem saw no voice dial"
pass "ATDT555-0123; CR, then +++ and ATH CR reached the modem"
# The hang-up's last pause, until the port closes and the dial ends.
wait_for 100 port_closed "$TARNIVEL_PID" "$device" || fail "the port stayed open after the hang-up"

# A second copy is refused and leaves the first alone.
(cd "$folder" && exec ./tarnivel >"$folder/second.log" 2>&1) &
second=$!
E2E_PIDS+=($second)
box=$(message_box 'Tarnivel Pro' '' "$main_size") || fail "the second copy showed no message"
answer "$box"
wait_for 50 process_gone "$second" || fail "the second copy did not end"
kill -0 "$TARNIVEL_PID" || fail "the first copy ended too"
pass "a second copy is refused"

click_in "$main" 185 15       # Exit
wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program"
pass "Exit ends the program"
