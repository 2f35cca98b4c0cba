#!/usr/bin/env bash
# tel: links as a browser hands them on: tarnivel-open with the program not
# running (it is started) and running, OK in the Manual Dial box dialing the
# converted number through the modem simulator (a link's pauses and tone as
# the link has them), Cancel dialing nothing, a hand-over during a dial and a
# flood of them answered busy, a box that takes no keys typed into another
# window until the user turns to it, a refused number, a socket left by a
# crash and one of another user.
source "$(dirname "$0")/lib.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 is missing"; exit 77; }

start_display
folder=$(make_program_folder)
cp "$E2E_BUILD/tarnivel-open" "$folder/"
"$E2E_BUILD/tarnivel-modemsim" --link "$E2E_WORK/com1" --log "$E2E_WORK/modem.log" --digit-ms 20 >/dev/null &
E2E_PIDS+=($!)
wait_for 50 test -e "$E2E_WORK/com1" || fail "the modem simulator did not start"
export TARNIVEL_COM1=$E2E_WORK/com1
device=$(readlink -f "$TARNIVEL_COM1")
printf '[Tarnivel]\r\nHomeRegion=US\r\nDialWaitSecs=0\r\n' >"$folder/TARNIVEL.INI"
printf 'Corner Bakery%57s555-0123\r\n' '' >"$folder/TARNIVEL.DIR"

box_title='Dial Number Manually    '
socket=$XDG_RUNTIME_DIR/tarnivel/handover
lock=$XDG_RUNTIME_DIR/tarnivel.lock

# Runs tarnivel-open with the arguments after $1, its output into $1.log.
hand_over() {
    local name=$1
    shift
    "$folder/tarnivel-open" "$@" >"$E2E_WORK/$name.log" 2>&1
}
said() {
    cat "$E2E_WORK/$1.log"
}
# The program's process, from its single-copy lock; the companion started it,
# so the test learns of it only there.
program_pid() {
    head -n1 "$lock" 2>/dev/null
}
dial_count() {
    grep -c ' DIAL ' "$E2E_WORK/modem.log" 2>/dev/null || true
}
# A box opened at another program's request takes keys only once the user
# has turned to it, and then asks the window manager for the keyboard
# (WM_HINTS input): turned to as the user does, with the window manager, and
# waited for until it has taken that for the user's doing. Right after the
# box maps, the program's own activation request may still be on its way;
# the window manager's answer to it then counts as the program's, and the
# user turns to the box again, as a person whose first Alt+Tab went unheeded.
accepts_input() {
    xprop -id "$1" WM_HINTS 2>/dev/null | grep -q 'accepts input or input focus: True'
}
press_in() {
    local _
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$1" 2>/dev/null || true
        wait_for 30 accepts_input "$1" && break
    done
    accepts_input "$1" || fail "window $1 never took the keyboard"
    xdotool key --clearmodifiers "$2"
}
box_count() {
    xdotool search --onlyvisible --name "^$box_title\$" 2>/dev/null | wc -l
}
# Waits until the dial that reached the modem has hung up and ended: the
# hang-up's last pause, until the program closes the port. A box opened
# meanwhile would hold the dial up.
dial_over() {
    wait_for 100 grep -q HANGUP "$E2E_WORK/modem.log" ||
        fail "no hang-up, with $(box_count) Manual Dial boxes up: $(cat "$E2E_WORK/modem.log")"
    wait_for 100 port_closed "$pid" "$device" ||
        fail "the port stayed open after the hang-up, with $(box_count) Manual Dial boxes up"
    : >"$E2E_WORK/modem.log"
}
# The Manual Dial box, once it has shown and the program has asked the window
# manager to activate it, as Qt does for every modal window it shows. The box
# takes the window manager's first offer of the keyboard for the answer to
# that request, and only a later one for the user turning to it. Once the
# request has gone out, an offer the user brings about (Alt+Tab, an
# activation by xdotool) reaches the window manager after it, and the box
# after the answer.
offered_box() {
    local box
    box=$(window_named "$box_title") || return 1
    wait_for 50 activation_asked "$box" || return 1
    echo "$box"
}
# Whether a request to activate window $1 went to the window manager.
activation_asked() {
    awk -v window="window $(printf '0x%x' "$1")," '
        to_window && /\(_NET_ACTIVE_WINDOW\)/ {asked = 1}
        {to_window = (/^ClientMessage event, / && index($0, window) > 0)}
        END {exit !asked}' "$root_log"
}
# What the window manager is sent through the root window, requests to
# activate a window among it; a request of the test's own shows the watch
# under way.
root_log=$E2E_WORK/root.log
xev -root -event structure -event substructure >"$root_log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 50); do
    xdotool set_desktop 0
    wait_for 5 grep -q _NET_CURRENT_DESKTOP "$root_log" && break
done
grep -q _NET_CURRENT_DESKTOP "$root_log" || fail "the requests to the window manager could not be watched"

# Not running: the companion starts the program, which offers the number,
# converted for the home region, in its Manual Dial box; OK dials it. The
# user goes on typing in another program meanwhile: neither the new main
# window nor the box takes the keyboard from it.
xev -name 'Typist' >"$E2E_WORK/typist.log" 2>&1 &
typist_pid=$!
E2E_PIDS+=($typist_pid)
typist=$(window_named 'Typist') || fail "the typist's window did not show"
xdotool windowactivate --sync "$typist" || fail "the typist's window was not activated"
hand_over first 'tel:+1-212-555-0100' || fail "the first hand-over was not taken: $(said first)"
grep -q 'Tarnivel offers 1 (212) 555-0100 in its Manual Dial box.' "$E2E_WORK/first.log" ||
    fail "the companion said: $(said first)"
wait_for 100 test -s "$lock" || fail "the program did not start"
pid=$(program_pid)
E2E_PIDS+=($pid)
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
box=$(offered_box) || fail "no Manual Dial box"
[ "$(dial_count)" = 0 ] || fail "something was dialed before OK"
is_active "$typist" || fail "the program's start took the keyboard from the typist"
pass "not running: tarnivel-open starts the program, which opens Manual Dial without the keyboard and dials nothing yet"
press_in "$box" Return
wait_for 100 grep -q 'DIAL 1 (212) 555-0100 (voice)' "$E2E_WORK/modem.log" ||
    fail "the modem received: $(cat "$E2E_WORK/modem.log")"
grep -q ' RX .*|ATDT1 (212) 555-0100;.|' "$E2E_WORK/modem.log" || fail "no dial command: $(cat "$E2E_WORK/modem.log")"
pass "OK dials the converted number: ATDT1 (212) 555-0100;"

# During that dial another hand-over is answered busy, and no box opens.
if hand_over busy 'tel:+1-212-555-0199'; then fail "a hand-over was taken during a dial"; fi
grep -q 'Tarnivel is busy; nothing was dialed.' "$E2E_WORK/busy.log" || fail "the companion said: $(said busy)"
dial_over
[ "$(box_count)" = 0 ] || fail "a Manual Dial box opened during a dial"
pass "a hand-over during a dial is answered busy, with no box"

# Running: a plain number, and Cancel dials nothing.
hand_over second '(212) 555-0142' || fail "the second hand-over was not taken: $(said second)"
# Taken, so no dial is under way: one the busy hand-over started would be
# over, and in the modem's log.
[ "$(dial_count)" = 0 ] || fail "the busy hand-over was dialed"
[ "$(program_pid)" = "$pid" ] || fail "a second copy was started"
box=$(offered_box) || fail "no Manual Dial box for the running program"
press_in "$box" Escape
wait_window_gone "$box_title" || fail "Cancel did not close the box"
# The Options button, handled after Cancel, opens its menu only while no dial
# is under way; a dial already over would be in the modem's log.
options_menu_opens "$main" || fail "Cancel left the program busy"
[ "$(dial_count)" = 0 ] || fail "Cancel dialed: $(cat "$E2E_WORK/modem.log")"
pass "running: the number is offered, and Cancel dials nothing"

# A minimized window comes back with the box.
xdotool windowminimize "$main"
wait_for 50 bash -c "! xwininfo -id $main | grep -q IsViewable" || fail "the window did not minimize"
hand_over minimized 'tel:+1-212-555-0100' || fail "not taken while minimized: $(said minimized)"
box=$(offered_box) || fail "no Manual Dial box for the minimized program"
xwininfo -id "$main" | grep -q IsViewable || fail "the main window stayed minimized"
# Back from its icon, the window is not given the keyboard either.
! is_active "$main" && ! is_active "$box" || fail "the window came back from its icon with the keyboard"
press_in "$box" Escape
wait_window_gone "$box_title" || fail "Cancel did not close the box"
pass "a minimized main window is restored under the box, without the keyboard"

# A flood: one is taken, every other one is told busy while its box is up.
flood=()
for n in $(seq 20); do
    hand_over "flood$n" "tel:+1-212-555-01$((10 + n))" &
    flood+=($!)
done
taken=0
for n in $(seq 20); do
    if wait "${flood[$((n - 1))]}"; then
        taken=$((taken + 1))
    else
        grep -q 'Tarnivel is busy' "$E2E_WORK/flood$n.log" || fail "flood $n: $(said "flood$n")"
    fi
done
[ "$taken" = 1 ] || fail "$taken of a flood of 20 hand-overs were taken"
box=$(offered_box) || fail "no box for the flood's one number"
[ "$(box_count)" = 1 ] || fail "$(box_count) boxes are up"
press_in "$box" Escape
wait_window_gone "$box_title" || fail "Cancel did not close the box"
# No further box (it would block the main window) and no dial under way.
options_menu_opens "$main" || fail "after the flood's box the main window did not answer its Options button"
[ "$(box_count)" = 0 ] || fail "another box followed the flood's one"
[ "$(dial_count)" = 0 ] || fail "the flood dialed"
pass "a flood of 20: one box, the others busy, nothing dialed"

# A link arrives while the user types in another program (xev, which logs
# the keys it gets), or in the program's own main window: the box opens
# without the keyboard and asks for attention, the keys stay where they were
# typed, and nothing is dialed until the user turns to the box.
xev -name 'Other Program' >"$E2E_WORK/xev.log" 2>&1 &
E2E_PIDS+=($!)
other=$(window_named 'Other Program') || fail "the other program's window did not show"
for case in other main; do
    if [ "$case" = other ]; then typed_into=$other link='tel:+1-212-555-0100'; else typed_into=$main link='(212) 555-0142'; fi
    xdotool windowactivate --sync "$typed_into" || fail "$case: the window to type in was not activated"
    : >"$E2E_WORK/xev.log"
    hand_over "typing-$case" "$link" || fail "$case: not taken: $(said "typing-$case")"
    box=$(offered_box) || fail "$case: no Manual Dial box"
    is_active "$typed_into" || fail "$case: the box took the keyboard from the window typed in"
    wait_for 30 has_state "$box" DEMANDS_ATTENTION || fail "$case: the box does not ask for attention: $(wm_state "$box")"
    xdotool type --delay 20 'abc'
    xdotool key Return
    if [ "$case" = other ]; then
        # The keys went to the other program, in order: the last one there
        # means all are.
        wait_for 50 grep -q "keysym 0x[0-9a-f]*, Return)" "$E2E_WORK/xev.log" ||
            fail "the other program did not get Return: $(grep -c KeyPress "$E2E_WORK/xev.log") key presses"
        for key in a b c; do
            grep -q "keysym 0x[0-9a-f]*, $key)" "$E2E_WORK/xev.log" || fail "the other program did not get $key: $(grep -c KeyPress "$E2E_WORK/xev.log") key presses"
        done
        is_active "$other" || fail "$case: the box took the keyboard while the user typed"
    else
        # The program handles a click into the box after the keys typed
        # before it: the box is still up for it, and turns active.
        xdotool mousemove --window "$box" 20 20 click 1
        wait_for 30 is_active "$box" || fail "$case: the box did not wait for the user"
    fi
    [ "$(dial_count)" = 0 ] || fail "$case: keys typed elsewhere dialed: $(cat "$E2E_WORK/modem.log")"
    [ "$(box_count)" = 1 ] || fail "$case: the box did not wait for the user"
    pass "$case window typed in: the link's box takes none of its keys, asks for attention, dials nothing"
    press_in "$box" Escape
    wait_window_gone "$box_title" || fail "$case: Cancel did not close the box"
done
# Turning to it: a click into the box, or switching to it from the keyboard
# with Alt+Tab; then Enter for OK.
for way in click Alt+Tab; do
    # The link's pauses and tone reach the modem as the link has them.
    if [ "$way" = click ]; then link='(212) 555-0142' dialed='1 (212) 555-0142'; else link='tel:+16465550100,,123456#' dialed='1 (646) 555-0100,,123456#'; fi
    xdotool windowactivate --sync "$other" || fail "$way: the other program was not activated"
    hand_over "turn-$way" "$link" || fail "$way: not taken: $(said "turn-$way")"
    box=$(offered_box) || fail "$way: no Manual Dial box"
    is_active "$other" || fail "$way: the box took the keyboard"
    if [ "$way" = click ]; then
        xdotool mousemove --window "$box" 20 20 click 1
    else
        xdotool key --clearmodifiers alt+Tab
    fi
    wait_for 30 is_active "$box" || fail "$way did not give the box the keyboard"
    xdotool key Return
    wait_for 100 grep -qF "DIAL $dialed (voice)" "$E2E_WORK/modem.log" ||
        fail "Enter after $way dialed: $(cat "$E2E_WORK/modem.log")"
    pass "$way turns the user to the box: Enter dials the offered number"
    dial_over
done

# The window the user types in goes (a terminal closed with "exit", a
# program that ends, Tarnivel's own main window minimized) and the window
# manager falls back on the box: that is not the user turning to it, and
# Enter dials nothing. A click into it then is.
kill "$typist_pid" 2>/dev/null || true
for case in closed minimized; do
    if [ "$case" = closed ]; then
        xev -name 'Closing' >/dev/null 2>&1 &
        closing_pid=$!
        E2E_PIDS+=($closing_pid)
        typed_into=$(window_named 'Closing') || fail "the closing program's window did not show"
    else
        typed_into=$main
    fi
    xdotool windowactivate --sync "$typed_into" || fail "$case: the window to type in was not activated"
    hand_over "fallback-$case" '(212) 555-0142' || fail "$case: not taken: $(said "fallback-$case")"
    box=$(offered_box) || fail "$case: no Manual Dial box"
    is_active "$typed_into" || fail "$case: the box took the keyboard"
    if [ "$case" = closed ]; then
        kill "$closing_pid"
        wait_window_gone 'Closing' || fail "the closing program's window stayed"
    else
        xdotool windowminimize --sync "$main" || fail "the main window was not minimized"
    fi
    # Whatever the window manager does with the keyboard now, it has done.
    sleep 1
    xdotool key Return
    sleep 1
    [ "$(dial_count)" = 0 ] || fail "$case: Enter after the window manager's fallback dialed: $(cat "$E2E_WORK/modem.log")"
    [ "$(box_count)" = 1 ] || fail "$case: the box went after the window manager's fallback"
    has_state "$box" DEMANDS_ATTENTION || fail "$case: the box no longer asks for attention: $(wm_state "$box")"
    pass "$case: the window manager's fallback to the box is not the user's turn; Enter dials nothing"
    xdotool mousemove --window "$box" 20 20 click 1
    wait_for 30 is_active "$box" || fail "$case: a click did not turn the user to the box"
    xdotool key Escape
    wait_window_gone "$box_title" || fail "$case: Escape did not close the box"
    [ "$(dial_count)" = 0 ] || fail "$case: Escape dialed"
    if [ "$case" = minimized ]; then
        xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowmap --sync "$main"
    fi
done

# What is no number is refused by the companion in a box of its own.
"$folder/tarnivel-open" 'tel:javascript:alert(1)' >"$E2E_WORK/refused.log" 2>&1 &
refusing=$!
refusal=$(window_of "$refusing") || fail "the refusal showed no box"
[ "$(xdotool getwindowname "$refusal")" = 'Tarnivel Pro97' ] || fail "the refusal is titled '$(xdotool getwindowname "$refusal")'"
press_in "$refusal" Return
if wait "$refusing"; then fail "a refused number ended well"; fi
grep -q '"tel:javascript:alert(1)" is not a telephone number. Nothing was dialed.' "$E2E_WORK/refused.log" ||
    fail "the companion said: $(said refused)"
[ "$(box_count)" = 0 ] || fail "the program opened a box for a refused number"
pass "a link that is no number is refused in a box, and the program is not asked"

# A crash leaves the socket file and the lock behind: the next hand-over
# starts a new copy, which takes the place over.
kill -9 "$pid"
wait_for 50 process_gone "$pid" || fail "the program did not die"
[ -S "$socket" ] || fail "the crash left no socket file"
hand_over crash 'tel:+44-20-7946-0018' || fail "not taken after a crash: $(said crash)"
pid=$(program_pid)
E2E_PIDS+=($pid)
box=$(offered_box) || fail "no Manual Dial box after the crash"
press_in "$box" Return
wait_for 100 grep -q 'DIAL 011 44 20 7946 0018 (voice)' "$E2E_WORK/modem.log" ||
    fail "the modem received: $(cat "$E2E_WORK/modem.log")"
pass "after a crash a new copy takes over the stale socket; abroad dials 011 44 20 7946 0018"
dial_over

# A socket of another user is never used, and no copy is started for it.
if [ "$(id -u)" = 0 ]; then
    kill "$pid"
    wait_for 50 process_gone "$pid" || fail "the program did not end"
    python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$socket"
    chown 65534:65534 "$socket"
    "$folder/tarnivel-open" 'tel:+1-212-555-0100' >"$E2E_WORK/foreign.log" 2>&1 &
    refusing=$!
    refusal=$(window_of "$refusing") || fail "the foreign socket gave no box"
    press_in "$refusal" Return
    if wait "$refusing"; then fail "a foreign socket was used"; fi
    grep -q "$socket belongs to another user." "$E2E_WORK/foreign.log" || fail "the companion said: $(said foreign)"
    [ "$(stat -c %u "$socket")" = 65534 ] || fail "the foreign socket was touched"
    ! xdotool search --onlyvisible --name '^Tarnivel Pro97$' >/dev/null 2>&1 || fail "a copy was started"
    pass "a socket of another user is refused and left alone"
else
    echo "skip: giving a socket to another user needs root"
fi
