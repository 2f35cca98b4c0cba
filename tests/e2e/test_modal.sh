#!/usr/bin/env bash
# A modal window of the program that the window manager minimizes (openbox
# offers every dialog a minimize button, and iconifies the main window with
# it) comes straight back, its owner with it: the user is never left with
# nothing to click. The settings dialog, and the About box with Hot Caption
# on (the main window must come back whole, not rolled up).
source "$(dirname "$0")/lib.sh"

start_display "${1:-openbox}"
folder=$(make_program_folder)
printf 'Corner Bakery%57s555-0123\r\n' '' >"$folder/TARNIVEL.DIR"

# A visible window named as the program, other than $1.
other_window() {
    xdotool search --onlyvisible --name '^Tarnivel Pro97$' 2>/dev/null | grep -vx "$1" | head -n1 | grep .
}

viewable() {
    xwininfo -id "$1" | grep -q IsViewable && ! has_state "$1" HIDDEN
}

# Watches the WM_STATE of window $1, which the window manager sets when it
# minimizes the window and when the window comes back: xprop writes the state
# to file $2 once at the start and again at each change. Returns once the
# watch is under way, as shown by a mark set on the window for it (set once
# before, so that xprop finds the mark's name).
watch_wm_state() {
    local n
    xprop -id "$1" -f _TARNIVEL_E2E_MARK 32c -set _TARNIVEL_E2E_MARK 0
    xprop -id "$1" -spy WM_STATE _TARNIVEL_E2E_MARK >"$2" 2>/dev/null &
    E2E_PIDS+=($!)
    for n in $(seq 50); do
        xprop -id "$1" -f _TARNIVEL_E2E_MARK 32c -set _TARNIVEL_E2E_MARK "$n"
        wait_for 10 grep -q "^_TARNIVEL_E2E_MARK(CARDINAL) = $n\$" "$2" && return 0
    done
    return 1
}
# Whether the state written to file $1 has changed since the watch began
# (the window manager writes WM_STATE only when the state changes).
state_changed() {
    [ "$(grep -c 'window state:' "$1" || true)" -ge 2 ]
}

for modal in settings about; do
    if [ "$modal" = settings ]; then caption=0; else caption=-1; fi
    printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\nActiveCaption=%s\r\n' "$caption" >"$folder/TARNIVEL.INI"
    start_tarnivel "$folder"
    main=$(window_named 'Tarnivel Pro97') || fail "$modal: the main window did not show"
    full_height=$(client_height "$main")
    if [ "$modal" = settings ]; then
        click_in "$main" 115 15 # the Options button
        wait_for 30 popup_open || fail "$modal: the Options menu did not open"
        xdotool key s           # Settings Change...
    else
        xdotool windowactivate --sync "$main"
        xdotool key --clearmodifiers shift+F10 # the window menu
        wait_for 30 popup_open || fail "$modal: the window menu did not open"
        xdotool key a           # About...
    fi
    if [ "$modal" = settings ]; then
        box=$(window_named 'Tarnivel Pro97 Settings    ') || fail "$modal: the window did not open"
    else
        # The About box bears the program's name, as the main window does.
        wait_for 50 other_window "$main" >/dev/null || fail "$modal: the window did not open"
        box=$(other_window "$main")
    fi
    states=$E2E_WORK/$modal-states.log
    watch_wm_state "$box" "$states" || fail "$modal: the window's state could not be watched"
    xdotool windowminimize "$box"
    # The window comes back at once: the first change of its state shows that
    # the window manager has minimized it.
    wait_for 50 state_changed "$states" ||
        fail "$modal: the window manager did not minimize the window: $(cat "$states")"
    wait_for 50 viewable "$box" || fail "$modal: the minimized window did not come back: $(wm_state "$box")"
    wait_for 50 viewable "$main" || fail "$modal: its owner did not come back: $(wm_state "$main")"
    [ "$(client_height "$main")" = "$full_height" ] || fail "$modal: the main window came back $(client_height "$main") high"
    wait_for 30 is_active "$box" || fail "$modal: the window that came back is not active"
    xdotool key --clearmodifiers Escape
    wait_for 50 bash -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" || fail "$modal: Escape did not close it"
    pass "$modal: minimized by the window manager, it comes back at once with the main window"
    kill "$TARNIVEL_PID"
    wait_for 50 process_gone "$TARNIVEL_PID" || fail "$modal: the program did not end"
done
