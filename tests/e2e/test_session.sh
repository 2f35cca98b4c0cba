#!/usr/bin/env bash
# The program in a real X session, under the xsm session manager, driven
# through xsm's own window as a person would:
# - a checkpoint (the session saved without ending), with each interaction
#   style, leaves the program running and untouched;
# - a logout that lets programs talk to the user is refused (xsm reports the
#   shutdown cancelled and keeps running), then the program says "Please exit
#   Windows again." and ends;
# - a logout that allows no talk is let through: the program ends when xsm
#   tells it to, without a message, and the session ends.
source "$(dirname "$0")/lib.sh"
for tool in xsm iceauth stdbuf; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-deps test installs it)"; exit 77; }
done

start_display
export HOME=$E2E_WORK/home
mkdir -p "$HOME"
# xsm starts what its start-up file lists; this one only tells the test
# where the session manager listens.
cat >"$HOME/address.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$SESSION_MANAGER" >"$E2E_WORK/address.tmp" && mv "$E2E_WORK/address.tmp" "$E2E_WORK/address"
EOF
chmod +x "$HOME/address.sh"
echo "$HOME/address.sh" >"$HOME/.xsmstartup"

xsm_log=$E2E_WORK/xsm.log
start_xsm() {
    local attempt _
    # Now and then (about one start in ten on a busy machine) xsm never maps
    # its window, while it serves the session; such a start is tried again.
    for attempt in 1 2 3; do
        rm -f "$E2E_WORK/address" "$HOME"/.XSM* "$HOME"/.xsm[!s]*
        stdbuf -oL -eL xsm -verbose >>"$xsm_log" 2>&1 &
        XSM_PID=$!
        E2E_PIDS+=($XSM_PID)
        wait_for 100 test -s "$E2E_WORK/address" || fail "xsm did not start its session"
        xsm_window=''
        for _ in $(seq 100); do
            xsm_window=$(xdotool search --onlyvisible --name '^xsm: ' 2>/dev/null | head -n1 || true)
            [ -n "$xsm_window" ] && break
            sleep 0.1
        done
        [ -n "$xsm_window" ] && break
        kill "$XSM_PID"
        wait "$XSM_PID" 2>/dev/null || true
    done
    [ -n "$xsm_window" ] || fail "xsm's window did not show"
    export SESSION_MANAGER=$(cat "$E2E_WORK/address")
}

# The centre, in screen pixels, of the widget in row $2 and column $3 (from 0)
# of the form that fills the xsm window $1. Xt widgets are windows of their
# own, with no names, so rows and columns are read from their places.
widget_centre() {
    local form
    form=$(xwininfo -children -id "$1" | awk '/^ +0x/ {print $1; exit}')
    xwininfo -children -id "$form" | awk -v row="$2" -v col="$3" '
        /^ +0x/ {
            split($NF, abs, "+"); split($(NF-1), rel, "+"); split(rel[1], size, "x")
            n++; x[n] = abs[2] + size[1] / 2; y[n] = abs[3] + size[2] / 2; top[n] = rel[3]; left[n] = rel[2]
            ax[n] = abs[2]; ay[n] = abs[3]
        }
        END {
            # distinct tops, in order, are the rows
            for (i = 1; i <= n; i++) tops[top[i]] = 1
            r = 0; for (t = 0; t <= 10000; t++) if (t in tops) rowOf[t] = r++
            c = 0
            for (l = 0; l <= 10000; l++)
                for (i = 1; i <= n; i++)
                    if (left[i] == l && rowOf[top[i]] == row) { if (c == col) { print int(x[i]), int(y[i]), ax[i], ay[i]; exit } c++ }
        }'
}
press() {
    local x y _
    read -r x y _ < <(widget_centre "$1" "$2" "$3")
    [ -n "$x" ] || fail "no widget at row $2, column $3 of window $1"
    xdotool mousemove "$x" "$y" click 1
}
# Whether the screen is black at point $1, $2.
black_at() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- | grep -q '#000000'
}
# Whether the toggle at row $2, column $3 of window $1 is on: xsm draws it
# inverted, black inside its border.
toggle_on() {
    local _ x y
    read -r _ _ x y < <(widget_centre "$1" "$2" "$3")
    black_at $((x + 3)) $((y + 3))
}

# The windows straight on the root that are on screen.
shown_top_windows() {
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && printf '%s ' "$id"
    done
    return 0
}

# Asks xsm for a save: "checkpoint" or "logout", with an interaction style
# (0 None, 1 Errors, 2 Any).
ask_xsm() {
    local kind=$1 style=$2 popup menu w h
    xdotool windowactivate --sync "$xsm_window" 2>/dev/null || true
    if [ "$kind" = checkpoint ]; then
        press "$xsm_window" 1 0
        popup=$(window_named 'Checkpoint') || fail "xsm's checkpoint window did not open"
    else
        # Shutdown is a menu button: press, choose With Checkpoint, release.
        # The menu is a window straight on the root, without a name.
        local before
        before=$(shown_top_windows)
        local x y _
        read -r x y _ < <(widget_centre "$xsm_window" 1 1)
        xdotool mousemove "$x" "$y" mousedown 1
        menu=''
        for _ in $(seq 30); do
            for id in $(shown_top_windows); do
                case " $before " in *" $id "*) ;; *) menu=$id ;; esac
            done
            [ -n "$menu" ] && break
            sleep 0.1
        done
        [ -n "$menu" ] || fail "xsm's shutdown menu did not open"
        local mx my
        read -r mx my w h < <(xwininfo -id "$menu" |
            awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
        xdotool mousemove --window "$menu" $((w / 2)) $((h / 4))
        # The entry under the pointer is drawn inverted once xsm has seen the
        # pointer there; the release chooses it.
        wait_for 30 black_at $((mx + 4)) $((my + h / 4)) || fail "xsm's shutdown menu did not light its entry"
        xdotool mouseup 1
        popup=$(window_named 'Shutdown') || fail "xsm's shutdown window did not open"
    fi
    xdotool windowactivate --sync "$popup" 2>/dev/null || true
    # A click on the style already on switches it off, and xsm (1.0.4)
    # crashes when its Any button is clicked: click only to leave Any, the
    # style the window starts with.
    if ! toggle_on "$popup" 2 $((style + 1)); then
        [ "$style" != 2 ] || fail "the test cannot bring xsm back to the style Any"
        press "$popup" 2 $((style + 1))
        toggle_on "$popup" 2 $((style + 1)) || fail "xsm's interaction style $style did not switch on"
    fi
    if [ "$kind" = checkpoint ] && [ -z "${named:-}" ]; then
        xdotool type session # the first checkpoint names the session
        named=1
    fi
    xdotool windowactivate --sync "$popup" 2>/dev/null || true
    xdotool key Return
}

log_count() {
    grep -c "$1" "$xsm_log" || true
}

start_xsm
folder=$(make_program_folder)
printf '[Tarnivel]\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
wait_for 50 grep -q 'received SAVE YOURSELF DONE' "$xsm_log" || fail "the program did not register with xsm: $(cat "$xsm_log")"
grep -q 'received SET PROPERTIES' "$xsm_log" || fail "the program set no properties"
pass "the program registers with xsm and answers its first save"

click_in "$main" 60 45 # select Ann: the status shows her number
geometry=$(geometry_of "$main")
checkpoint_leaves_it_alone() {
    local style=$1 completes requests
    completes=$(log_count 'sent SAVE COMPLETE')
    requests=$(log_count 'received INTERACT REQUEST')
    ask_xsm checkpoint "$style"
    wait_for 100 bash -c "[ \$(grep -c 'sent SAVE COMPLETE' '$xsm_log') -gt $completes ]" ||
        fail "the checkpoint did not complete: $(tail -20 "$xsm_log")"
    grep 'sent SAVE YOURSELF' "$xsm_log" | tail -n1 | grep -q 'Shutdown = False' || fail "xsm did not ask for a checkpoint"
    # The program handles a click on the Options button after what xsm sent
    # before it: the menu opens unless a message blocks the main window or
    # the program has ended.
    options_menu_opens "$main" || fail "after a checkpoint the main window did not answer its Options button"
    kill -0 "$TARNIVEL_PID" 2>/dev/null || fail "a checkpoint ended the program"
    [ "$(xdotool search --onlyvisible --name '^Tarnivel Pro97$' | wc -l)" -eq 1 ] || fail "a checkpoint showed a message"
    xwininfo -id "$main" | grep -q IsViewable || fail "the main window is gone after a checkpoint"
    [ "$(geometry_of "$main")" = "$geometry" ] || fail "the main window moved on a checkpoint"
    [ "$(log_count 'received INTERACT REQUEST')" -eq "$requests" ] || fail "the program asked to talk during a checkpoint"
    pass "a checkpoint with interaction style $style leaves the program running untouched"
}
checkpoint_leaves_it_alone 2

# A logout with interaction: refused, then the message and the end.
ask_xsm logout 2
wait_for 100 grep -q 'received INTERACT DONE \[Cancel Shutdown = True\]' "$xsm_log" ||
    fail "the program did not refuse the logout: $(tail -20 "$xsm_log")"
wait_for 50 grep -q 'sent SHUTDOWN CANCELLED' "$xsm_log" || fail "xsm did not cancel the shutdown"
box=$(message_box 'Tarnivel Pro97' "$main" '' 100) || fail "no message after the refused logout"
# After the cancel the program tells xsm its save is done, and xsm's save is
# over: had xsm gone on with the shutdown, it would tell the program to die
# there.
save_over_after_cancel() {
    awk '/sent SHUTDOWN CANCELLED/ {c = 1} c && /All clients issued SAVE YOURSELF DONE/ {f = 1} END {exit !f}' "$xsm_log"
}
wait_for 50 save_over_after_cancel || fail "xsm's save did not end after the cancel: $(tail -20 "$xsm_log")"
grep -q 'sent DIE' "$xsm_log" && fail "xsm told the program to die although the logout was refused"
kill -0 "$XSM_PID" 2>/dev/null || fail "xsm ended although the logout was refused"
xdotool search --onlyvisible --name '^xsm: ' >/dev/null || fail "xsm's window is gone"
kill -0 "$TARNIVEL_PID" 2>/dev/null || fail "the program ended before its message was answered"
pass "a logout with interaction is refused: xsm cancels the shutdown and keeps running"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || fail "the message went before it was answered"
xdotool key --clearmodifiers Return
wait_for 50 process_gone "$TARNIVEL_PID" || fail "the program did not end after its message"
wait_for 50 grep -q 'received CONNECTION CLOSED' "$xsm_log" || fail "xsm did not see the program leave"
kill -0 "$XSM_PID" 2>/dev/null || fail "xsm ended with the program"
pass "after \"Please exit Windows again.\" the program ends, and the session goes on"

# The other styles, with the program started again.
saves=$(log_count 'received SAVE YOURSELF DONE')
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show again"
wait_for 50 bash -c "[ \$(grep -c 'received REGISTER CLIENT' '$xsm_log') -ge 2 ]" || fail "the second start did not register"
# As at the first start: registered, the program answers xsm's first save.
wait_for 50 bash -c "[ \$(grep -c 'received SAVE YOURSELF DONE' '$xsm_log') -gt $saves ]" ||
    fail "the second start did not answer its first save: $(tail -20 "$xsm_log")"
geometry=$(geometry_of "$main")
checkpoint_leaves_it_alone 1
checkpoint_leaves_it_alone 0

# A logout that allows no talk: the program ends when told, with no message.
ask_xsm logout 0
wait_for 100 grep -q 'sent DIE' "$xsm_log" || fail "xsm did not end the session: $(tail -20 "$xsm_log")"
wait_for 50 process_gone "$TARNIVEL_PID" || fail "the program did not end with the session"
if sed -n '/Shutdown = True, Interact Style = None/,$p' "$xsm_log" | grep -q 'received INTERACT'; then
    fail "the program asked to talk during a logout that allows no talk"
fi
wait_for 50 process_gone "$XSM_PID" || fail "the session did not end"
pass "a logout without interaction ends the program and the session"
