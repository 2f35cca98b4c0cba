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

for modal in settings about; do
    if [ "$modal" = settings ]; then caption=0; else caption=-1; fi
    printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\nActiveCaption=%s\r\n' "$caption" >"$folder/TARNIVEL.INI"
    start_tarnivel "$folder"
    main=$(window_named 'Tarnivel Pro97') || fail "$modal: the main window did not show"
    full_height=$(client_height "$main")
    if [ "$modal" = settings ]; then
        click_in "$main" 115 15 # the Options button
        sleep 0.5
        xdotool key s           # Settings Change...
    else
        xdotool windowactivate --sync "$main"
        xdotool key --clearmodifiers shift+F10 # the window menu
        sleep 0.5
        xdotool key a           # About...
    fi
    if [ "$modal" = settings ]; then
        box=$(window_named 'Tarnivel Pro97 Settings    ') || fail "$modal: the window did not open"
    else
        # The About box bears the program's name, as the main window does.
        wait_for 50 other_window "$main" >/dev/null || fail "$modal: the window did not open"
        box=$(other_window "$main")
    fi
    xdotool windowminimize "$box"
    sleep 1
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
