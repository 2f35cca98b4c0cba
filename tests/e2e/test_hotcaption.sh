#!/usr/bin/env bash
# Hot Caption under a real window manager (openbox, or the one named as the
# first argument), with Always on Top on as the first start leaves it:
# minimizing rolls the window up to its title bar, which shows the selected
# entry while the keys scroll and search; switching to another window and back
# (a click on the title bar, Alt+Tab, an activation from outside) leaves all of
# that as it was, until the user restores the window.
source "$(dirname "$0")/lib.sh"

# The hot caption at work: rolled up by the program (on screen, one row of
# pixels high, neither iconified nor shaded by the window manager), topmost,
# the entry $2 as its title, the bell silent.
hot_caption_holds() {
    wait_for 50 shown_as "$1" 1 on || fail "$3: not rolled up and topmost: '$(window_facts "$1")'"
    wait_for 30 title_is "$1" "$2" || fail "$3: the title is '$(title_of "$1")'"
    bell_is 0 || fail "$3: the bell is at $(bell_percent)%"
}
# Key $2 moves the selection to the entry whose title is $3.
key_gives() {
    xdotool key "$2"
    wait_for 30 title_is "$1" "$3" || fail "$2 gave '$(title_of "$1")', not '$3'"
}
# Back to the normal window: the program's title, the bell at the user's volume.
is_restored() {
    wait_for 50 shown_as "$1" "$full_height" on || fail "$2: not restored and topmost: '$(window_facts "$1")'"
    wait_for 30 title_is "$1" "Tarnivel Pro97" || fail "$2: the title is '$(title_of "$1")'"
    wait_for 30 bell_is 40 || fail "$2: the bell came back at $(bell_percent)%"
    [ "$(geometry_of "$1")" = "$place" ] || fail "$2: the window moved: $place -> $(geometry_of "$1")"
}

start_display "${1:-openbox}"
xset b 40 # the user's own bell volume, to be given back
folder=$(make_program_folder)
printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\nActiveCaption=-1\r\n' >"$folder/TARNIVEL.INI"
{
    printf 'Adams%65s555-0101\r\n' ''
    printf 'Baker%65s555-0102\r\n' ''
    printf 'Brown%65s555-0103\r\n' ''
    printf 'Clark%65s555-0104\r\n' ''
} >"$folder/TARNIVEL.DIR"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
wait_for 30 is_above "$main" || fail "Always on Top from the settings file is not applied"
full_height=$(client_height "$main")
place=$(geometry_of "$main")
adams="Adams                         "
baker="Baker                         "
click_in "$main" 60 45        # Adams
wait_for 30 is_active "$main" || fail "the main window is not active"

xdotool windowminimize "$main"
hot_caption_holds "$main" "$adams" "minimized by the window manager"
wait_for 50 is_active "$main" || fail "the rolled-up window is not active"
key_gives "$main" Down "$baker"
key_gives "$main" c "Clark                         "
key_gives "$main" b "$baker"
key_gives "$main" b "Brown                         "
key_gives "$main" Home "$adams"
pass "minimized: rolled up and topmost, the title shows the entry, the bell is silent, keys move"

# Away to another window and back, each way a person comes back.
xmessage -name other -geometry +40+40 'another window' >/dev/null 2>&1 &
E2E_PIDS+=($!)
other=$(window_named 'other') || fail "the other window did not show"
away() {
    # The pointer comes to rest on the window before it clicks, as a hand's
    # does: under xfwm4 4.18 a click made in the same instant as the
    # pointer's move from the title bar just pressed did not activate the
    # window it landed on.
    xdotool mousemove --window "$other" 10 10
    sleep 0.3
    click_in "$other" 10 10
    wait_for 50 is_active "$other" || fail "$1: the other window did not become active"
    hot_caption_holds "$main" "$2" "$1, while away"
}
away "title bar" "$adams"
read -r x y < <(title_bar_point "$main")
xdotool mousemove "$x" "$y" click 1
wait_for 50 is_active "$main" || fail "a click on the title bar did not activate the window"
hot_caption_holds "$main" "$adams" "back by a click on the title bar"
key_gives "$main" Down "$baker"
key_gives "$main" Up "$adams"
pass "back by a click on the title bar: still rolled up, keys move"

away "Alt+Tab" "$adams"
xdotool key alt+Tab
wait_for 50 is_active "$main" || fail "Alt+Tab did not come back"
hot_caption_holds "$main" "$adams" "back by Alt+Tab"
key_gives "$main" Down "$baker"
pass "back by Alt+Tab: still rolled up, keys move"

away "activation" "$baker"
xdotool windowactivate "$main"
wait_for 50 is_active "$main" || fail "the activation did not come back"
hot_caption_holds "$main" "$baker" "back by an activation"
key_gives "$main" Up "$adams"
pass "back by an activation from outside: still rolled up, keys move"

xdotool windowminimize "$main"
# The program undoes the iconify within moments, often before it can be seen:
# give it a second to happen before checking what follows it.
wait_for 10 has_state "$main" HIDDEN || true
hot_caption_holds "$main" "$adams" "minimized once more"
wait_for 50 is_active "$main" || fail "minimized once more, the window did not come back active"
key_gives "$main" Down "$baker"
key_gives "$main" Up "$adams"
pass "minimized once more: back at once, still rolled up, keys move"

# The user's restores: the program's window menu, opened with Shift+F10...
xdotool key shift+F10
wait_for 30 popup_open || fail "Shift+F10 opened no menu"
xdotool key r
is_restored "$main" "Restore from the window menu"
pass "Shift+F10, Restore: restored, the bell at its old volume"

# ...and the window manager's own gesture on the title bar.
xdotool key shift+F10
wait_for 30 popup_open || fail "Shift+F10 opened no menu"
xdotool key n                 # Minimize
hot_caption_holds "$main" "$adams" "Minimize from the window menu"
read -r x y < <(title_bar_point "$main")
case "$E2E_WM" in
    openbox)
        gesture="a double-click on the title bar" # openbox maximizes: it grows back
        xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1 ;;
    *)
        gesture="the mouse wheel on the title bar" # the window manager's roll-up toggles
        xdotool mousemove "$x" "$y" click 4 ;;
esac
is_restored "$main" "$gesture"
pass "restored by $gesture"

# The window manager's roll-up command rolls it up as the program does.
read -r x y < <(title_bar_point "$main")
xdotool mousemove "$x" "$y" click 4
hot_caption_holds "$main" "$adams" "rolled up by the window manager"
xdotool windowactivate "$main"
wait_for 50 is_active "$main" || fail "the activation did not come back"
key_gives "$main" Down "$baker"
pass "the window manager's roll-up rolls it up with the keys working"

kill -TERM "$TARNIVEL_PID"
wait_for 50 process_gone "$TARNIVEL_PID" || fail "SIGTERM did not end the program"
wait_for 30 bell_is 40 || fail "after SIGTERM the bell is at $(bell_percent)%"
pass "SIGTERM ends the program and gives the bell back"
