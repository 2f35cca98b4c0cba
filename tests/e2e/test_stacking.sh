#!/usr/bin/env bash
# Always on Top under a real window manager: the window stays above others
# while it is on and stops when it is off, without vanishing or moving; the
# directory editor borrows the state while it is open. Then every combination
# of Always on Top, Minimize on Use and Hot Caption, minimized by the window
# manager and by a dial. Under openbox, or under the window manager named as
# the first argument, where only the combinations with Hot Caption run.
source "$(dirname "$0")/lib.sh"

start_display "${1:-openbox}"
"$E2E_BUILD/tarnivel-modemsim" --link "$E2E_WORK/com1" --log "$E2E_WORK/modem.log" --digit-ms 5 >/dev/null &
E2E_PIDS+=($!)
wait_for 50 test -e "$E2E_WORK/com1" || fail "the modem simulator did not start"
export TARNIVEL_COM1=$E2E_WORK/com1

if [ "$E2E_WM" = openbox ]; then
folder=$(make_program_folder)
printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
wait_for 30 is_above "$main" || fail "Always on Top from the settings file is not applied"
pass "topmost at start"

xmessage -name other 'another window' >/dev/null 2>&1 &
E2E_PIDS+=($!)
other=$(window_named 'other') || fail "the other window did not show"
stacked_above() {
    [ "$(stacking_index "$1")" -gt "$(stacking_index "$2")" ]
}
xdotool windowactivate --sync "$other" 2>/dev/null || true
wait_for 30 is_active "$other" || fail "the other window did not become active"
stacked_above "$main" "$other" || fail "an active window went above the topmost main window"
pass "stays above an active window"

before=$(geometry_of "$main")
click_in "$main" 115 15       # the Options button
wait_for 30 popup_open || fail "the Options menu did not open"
xdotool key t                 # Always on Top
wait_for 30 bash -c "! xprop -id $main _NET_WM_STATE | grep -q ABOVE" || fail "Always on Top did not switch off"
[ "$(geometry_of "$main")" = "$before" ] || fail "the window moved: $before -> $(geometry_of "$main")"
xwininfo -id "$main" | grep -q IsViewable || fail "the window vanished"
# The window manager may take the new state while the file is still being
# replaced (written beside it, flushed to disk, renamed) on a loaded machine.
wait_for 30 grep -q $'AlwaysOnTop= 0\r' "$folder/TARNIVEL.INI" || fail "the switch was not written"
xdotool windowactivate --sync "$other" 2>/dev/null || true
wait_for 30 stacked_above "$other" "$main" || fail "the main window stayed above with Always on Top off"
pass "switched off in place"

click_in "$main" 115 15
wait_for 30 popup_open || fail "the Options menu did not open"
xdotool key t
wait_for 30 is_above "$main" || fail "Always on Top did not switch on again"
[ "$(geometry_of "$main")" = "$before" ] || fail "the window moved on switching on"
pass "switched on again in place"

# The editor borrows the state while it is open and gives it back on Close.
click_in "$main" 115 15
wait_for 30 popup_open || fail "the Options menu did not open"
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
fi

# The table. Each row starts the program with its three options in the
# settings file, as the Options menu writes them.
flag() { [ "$1" = on ] && echo -1 || echo 0; }
on_top_is() { # window $1, Always on Top $2
    if [ "$2" = on ]; then has_state "$1" ABOVE; else ! has_state "$1" ABOVE; fi
}
iconified() {
    local facts
    facts=$(window_facts "$1")
    [[ $facts == *" HIDDEN "* && $facts != " IsViewable "* ]]
}
state_of() {
    echo "'$(window_facts "$1")', title '$(title_of "$1")', bell $(bell_percent)%"
}
expect_normal() { # window, Always on Top, what happened
    wait_for 50 shown_as "$1" "$full_height" "$2" || fail "$3: not a normal window: $(state_of "$1")"
    wait_for 30 title_is "$1" "Tarnivel Pro97" || fail "$3: $(state_of "$1")"
    wait_for 30 bell_is 40 || fail "$3: $(state_of "$1")"
}
expect_iconified() {
    wait_for 50 iconified "$1" || fail "$3: not iconified: $(state_of "$1")"
    on_top_is "$1" "$2" || fail "$3: Always on Top lost: $(state_of "$1")"
    title_is "$1" "Tarnivel Pro97" && bell_is 40 || fail "$3: $(state_of "$1")"
}
expect_hot_caption() { # window, Always on Top, what happened
    wait_for 50 shown_as "$1" 1 "$2" || fail "$3: not rolled up: $(state_of "$1")"
    wait_for 30 title_is "$1" "Adams                         " || fail "$3: $(state_of "$1")"
    wait_for 30 bell_is 0 || fail "$3: $(state_of "$1")"
    wait_for 50 is_active "$1" || fail "$3: the rolled-up window is not active"
    xdotool key Down
    wait_for 30 title_is "$1" "Baker                         " || fail "$3: Down gave $(state_of "$1")"
    xdotool key Up
    wait_for 30 title_is "$1" "Adams                         " || fail "$3: Up gave $(state_of "$1")"
}

hangups_above() {
    [ "$(grep -c HANGUP "$E2E_WORK/modem.log")" -gt "$1" ]
}

row() {
    local ontop=$1 onuse=$2 hot=$3 label folder main hangups
    label="Always on Top $1, Minimize on Use $2, Hot Caption $3"
    folder=$(make_program_folder "row-$1-$2-$3")
    printf '[Tarnivel]\r\nAlwaysOnTop=%s\r\nMinimizeOnUse=%s\r\nActiveCaption=%s\r\nDialWaitSecs=0\r\nPause3=100\r\nPause4=100\r\n' \
        "$(flag "$ontop")" "$(flag "$onuse")" "$(flag "$hot")" >"$folder/TARNIVEL.INI"
    printf 'Adams%65s555-0101\r\nBaker%65s555-0102\r\n' '' '' >"$folder/TARNIVEL.DIR"
    start_tarnivel "$folder"
    main=$(window_named 'Tarnivel Pro97') || fail "$label: the main window did not show"
    wait_for 50 on_top_is "$main" "$ontop" || fail "$label: at start: $(state_of "$main")"
    full_height=$(client_height "$main")
    click_in "$main" 60 45    # Adams
    wait_for 30 is_active "$main" || fail "$label: the main window is not active"

    xdotool windowminimize "$main"
    if [ "$hot" = on ]; then
        expect_hot_caption "$main" "$ontop" "$label, minimized by the window manager"
        xdotool key shift+F10
        wait_for 30 popup_open || fail "$label: Shift+F10 opened no menu"
        xdotool key r         # Restore
    else
        expect_iconified "$main" "$ontop" "$label, minimized by the window manager"
        xdotool windowactivate "$main"
    fi
    expect_normal "$main" "$ontop" "$label, restored"
    wait_for 30 is_active "$main" || fail "$label: the restored window is not active"

    hangups=$(grep -c HANGUP "$E2E_WORK/modem.log" || true)
    xdotool key Return        # a dial from the list
    wait_for 100 hangups_above "$hangups" ||
        fail "$label: the dial did not reach the modem"
    if [ "$onuse" = off ]; then
        expect_normal "$main" "$ontop" "$label, after a dial"
    elif [ "$hot" = on ]; then
        expect_hot_caption "$main" "$ontop" "$label, after a dial"
    else
        expect_iconified "$main" "$ontop" "$label, after a dial"
    fi

    kill -TERM "$TARNIVEL_PID"
    wait_for 50 process_gone "$TARNIVEL_PID" || fail "$label: SIGTERM did not end the program"
    wait_for 30 bell_is 40 || fail "$label: the bell is at $(bell_percent)% after the end"
    pass "$label"
}

xset b 40 # the user's own bell volume
for ontop in on off; do
    for onuse in on off; do
        for hot in on off; do
            [ "$E2E_WM" = openbox ] || [ "$hot" = on ] || continue
            row "$ontop" "$onuse" "$hot"
        done
    done
done
