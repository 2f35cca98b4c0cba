#!/usr/bin/env bash
# Always on Top under a real window manager: the window stays above others
# while it is on and stops when it is off, without vanishing or moving; the
# directory editor borrows the state while it is open.
source "$(dirname "$0")/lib.sh"

start_display
folder=$(make_program_folder)
printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
wait_for 30 is_above "$main" || fail "Always on Top from the settings file is not applied"
pass "topmost at start"

xmessage -name other 'another window' &
E2E_PIDS+=($!)
other=$(window_named 'other') || fail "the other window did not show"
xdotool windowactivate --sync "$other" 2>/dev/null || true
sleep 0.5
[ "$(stacking_index "$main")" -gt "$(stacking_index "$other")" ] ||
    fail "an active window went above the topmost main window"
pass "stays above an active window"

before=$(geometry_of "$main")
click_in "$main" 115 15       # the Options button
sleep 0.5
xdotool key t                 # Always on Top
wait_for 30 bash -c "! xprop -id $main _NET_WM_STATE | grep -q ABOVE" || fail "Always on Top did not switch off"
[ "$(geometry_of "$main")" = "$before" ] || fail "the window moved: $before -> $(geometry_of "$main")"
xwininfo -id "$main" | grep -q IsViewable || fail "the window vanished"
grep -q $'AlwaysOnTop= 0\r' "$folder/TARNIVEL.INI" || fail "the switch was not written"
xdotool windowactivate --sync "$other" 2>/dev/null || true
sleep 0.5
[ "$(stacking_index "$other")" -gt "$(stacking_index "$main")" ] ||
    fail "the main window stayed above with Always on Top off"
pass "switched off in place"

click_in "$main" 115 15
sleep 0.5
xdotool key t
wait_for 30 is_above "$main" || fail "Always on Top did not switch on again"
[ "$(geometry_of "$main")" = "$before" ] || fail "the window moved on switching on"
pass "switched on again in place"

# The editor borrows the state while it is open and gives it back on Close.
click_in "$main" 115 15
sleep 0.5
xdotool key d                 # Directory Entries
editor=$(window_named 'Add or Change Tarnivel Pro97 Entries        ') || fail "the editor did not open"
wait_for 30 is_above "$editor" || fail "the editor did not become topmost"
wait_for 30 bash -c "! xprop -id $main _NET_WM_STATE | grep -q ABOVE" || fail "the main window kept its state"
pass "the editor holds the state"
xdotool key alt+c             # Close
wait_window_gone 'Add or Change Tarnivel Pro97 Entries        ' || fail "the editor did not close"
wait_for 30 is_above "$main" || fail "the main window did not get its state back"
pass "the state came back"

click_in "$main" 185 15       # Exit
wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program"
pass "Exit ends the program"
