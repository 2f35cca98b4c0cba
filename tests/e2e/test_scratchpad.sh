#!/usr/bin/env bash
# Scratch Pad and Help on the real program, clicked as a person would, with
# Always on Top on:
# - the notepad button opens a window: a graphical editor first, a terminal
#   editor ($VISUAL=vi here) only inside a terminal emulator, and otherwise
#   the message "Unable to locate NOTEPAD.EXE in system path.";
# - with TARNIVEL.HLP missing, the question mark brings up the help viewer's
#   own message, above the main window; with the file back, the help.
source "$(dirname "$0")/lib.sh"

start_display
folder=$(make_program_folder)
printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"

# The program's search path holds only these stubs. Each opens a window
# titled with its name and notes its arguments.
stubs=$E2E_WORK/stubs
mkdir "$stubs"
make_stub() {
    cat >"$stubs/$1" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$E2E_WORK/$1.args"
exec /usr/bin/xmessage -name "$1" "$1"
EOF
    chmod +x "$stubs/$1"
}
make_stub mousepad
make_stub x-terminal-emulator
printf '#!/bin/sh\nexit 0\n' >"$stubs/vi"
chmod +x "$stubs/vi"

(cd "$folder" && PATH=$stubs VISUAL=vi exec ./tarnivel >"$folder/stdout.log" 2>&1) &
TARNIVEL_PID=$!
E2E_PIDS+=($TARNIVEL_PID)
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
wait_for 30 is_above "$main" || fail "the main window is not on top"

pad() {
    click_in "$main" 49 15
}
close_window() {
    xdotool windowkill "$1" 2>/dev/null || true
    wait_window_gone "$2" || fail "window $2 did not close"
}

pad
editor=$(window_named mousepad) || fail "the graphical editor did not open"
close_window "$editor" mousepad
pass "a graphical editor comes first, ahead of VISUAL=vi"

rm "$stubs/mousepad"
pad
terminal=$(window_named x-terminal-emulator) || fail "the terminal emulator did not open"
[ "$(cat "$E2E_WORK/x-terminal-emulator.args")" = "-e
$stubs/vi" ] || fail "the terminal was started with: $(cat "$E2E_WORK/x-terminal-emulator.args")"
close_window "$terminal" x-terminal-emulator
pass "VISUAL=vi runs inside x-terminal-emulator"

rm "$stubs/x-terminal-emulator"
pad
box=$(message_box 'Tarnivel Pro97' "$main" '' 100) || fail "no message when no editor can open a window"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_for 50 bash -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" || fail "the message did not close"
kill -0 "$TARNIVEL_PID" || fail "the program ended"
pass "a terminal editor without a terminal gives the message"

mv "$folder/TARNIVEL.HLP" "$E2E_WORK/TARNIVEL.HLP"
click_in "$main" 148 15 # Help
message=$(window_named 'Tarnivel Help') || fail "Help with no help file showed nothing"
# The help window is 480 high, and 560 wide where the screen has room for
# that beside the main window, narrower (not below 280) where it has not.
help_sized() {
    local size
    size=$(geometry_of "$1" | cut -d' ' -f2)
    [ "${size#*x}" -eq 480 ] && [ "${size%x*}" -ge 280 ] && [ "${size%x*}" -le 560 ]
}
! help_sized "$message" || fail "the help window opened without its file"
above_main() {
    [ "$(stacking_index "$message")" -gt "$(stacking_index "$main")" ]
}
# Shown, then raised: above the topmost main window once the window manager
# has handled both.
wait_for 30 above_main || fail "the help viewer's message is hidden below the main window"
click_in "$main" 60 45 # the program goes on: the main window takes clicks
kill -0 "$TARNIVEL_PID" || fail "the program ended"
pass "with TARNIVEL.HLP missing, Help shows the viewer's message above the main window"

mv "$E2E_WORK/TARNIVEL.HLP" "$folder/TARNIVEL.HLP"
xdotool windowactivate --sync "$message" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_window_gone 'Tarnivel Help' || fail "the viewer's message did not close"
click_in "$main" 148 15
help=$(window_named 'Tarnivel Help') || fail "the help did not open"
help_sized "$help" || fail "the help window is $(geometry_of "$help")"
pass "with the file back, Help opens the help"

click_in "$main" 185 15 # Exit
wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program"
wait_window_gone 'Tarnivel Help' || fail "Exit left the help open"
pass "Exit ends the program and closes the help"
