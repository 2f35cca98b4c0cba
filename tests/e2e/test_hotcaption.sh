#!/usr/bin/env bash
# Hot Caption under a real window manager: minimizing through the window
# manager (as the title bar's button does) leaves the window rolled up to its
# title bar, showing the selected entry, and the keys scroll and search.
source "$(dirname "$0")/lib.sh"

title_of() {
    xprop -id "$1" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//'
}
title_is() {
    [ "$(title_of "$1")" = "$2" ]
}
bell_percent() {
    xset q | awk '/bell percent/ {print $3}'
}
bell_is() {
    [ "$(bell_percent)" = "$1" ]
}

start_display
xset b 40 # the user's own bell volume, to be given back
folder=$(make_program_folder)
printf '[Tarnivel]\r\nActiveCaption=-1\r\n' >"$folder/TARNIVEL.INI"
{
    printf 'Adams%65s555-0101\r\n' ''
    printf 'Baker%65s555-0102\r\n' ''
    printf 'Brown%65s555-0103\r\n' ''
    printf 'Clark%65s555-0104\r\n' ''
} >"$folder/TARNIVEL.DIR"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
click_in "$main" 60 45        # Adams
sleep 0.3

xdotool windowminimize "$main"
wait_for 50 title_is "$main" "Adams                         " ||
    fail "minimized title is '$(title_of "$main")'"
wait_for 30 bash -c "xprop -id $main _NET_WM_STATE | grep -q SHADED" || fail "the window is not rolled up"
xwininfo -id "$main" | grep -q IsViewable || fail "the rolled-up window is not on screen"
wait_for 30 bell_is 0 || fail "the bell is at $(bell_percent)% while minimized"
pass "minimized: the title shows the entry, the bell is silent"

xdotool key Down
wait_for 30 title_is "$main" "Baker                         " || fail "Down gave '$(title_of "$main")'"
xdotool key c
wait_for 30 title_is "$main" "Clark                         " || fail "C gave '$(title_of "$main")'"
xdotool key b
wait_for 30 title_is "$main" "Baker                         " || fail "B gave '$(title_of "$main")'"
xdotool key b
wait_for 30 title_is "$main" "Brown                         " || fail "B again gave '$(title_of "$main")'"
xdotool key Home
wait_for 30 title_is "$main" "Adams                         " || fail "Home gave '$(title_of "$main")'"
pass "Down and letters move the selection"

# Rolled down again from the title bar (a double-click in openbox): a restore.
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
xdotool mousemove "$((x + 60))" "$((y - 8))" click --repeat 2 --delay 80 1
wait_for 50 title_is "$main" "Tarnivel Pro97" || fail "restored title is '$(title_of "$main")'"
wait_for 30 bash -c "! xprop -id $main _NET_WM_STATE | grep -q SHADED" || fail "still rolled up"
wait_for 30 bell_is 40 || fail "the bell came back at $(bell_percent)%"
pass "rolling down restores, the bell at its old volume"

xdotool windowminimize "$main"
wait_for 30 bell_is 0 || fail "the bell is not silent the second time"
kill -TERM "$TARNIVEL_PID"
wait_for 50 process_gone "$TARNIVEL_PID" || fail "SIGTERM did not end the program"
wait_for 30 bell_is 40 || fail "after SIGTERM the bell is at $(bell_percent)%"
pass "SIGTERM ends the program and gives the bell back"

