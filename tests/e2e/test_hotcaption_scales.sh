#!/usr/bin/env bash
# Hot Caption at every scale factor from 1 to 2 in steps of 0.25, under a real
# window manager (openbox, or the one named as the first argument): minimized
# by the window manager (the title bar's button) or from the window menu, the
# window rolls up to its title bar, as wide as its caption needs, and each
# restore puts it back at exactly its old place and size, cycle after cycle.
source "$(dirname "$0")/lib.sh"
# What the roll-up did, in the log that a failure shows.
export QT_LOGGING_RULES="tarnivel.rollup.debug=true"

start_display "${1:-openbox}"
folder=$(make_program_folder)
printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\nActiveCaption=-1\r\n' >"$folder/TARNIVEL.INI"
printf 'Baker, Ann%60s555-0102\r\n' '' >"$folder/TARNIVEL.DIR"
baker="Baker, Ann                    "
screen_width=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[1] }')

# Rolled up: on screen, no taller than one logical pixel, the entry its title,
# wider than the window for this caption and within the screen.
rolled_up() {
    local facts left top width height
    facts=$(window_facts "$1")
    [[ $facts == " IsViewable "* && $facts != *" HIDDEN "* ]] || return 1
    [ "$(client_height "$1")" -le "$2" ] || return 1
    title_is "$1" "$baker" || return 1
    IFS=', x' read -r left top width height < <(geometry_of "$1")
    [ "$width" -gt "$normal_width" ] && [ $((left + width)) -le "$screen_width" ]
}

# Window $1 stands at the geometry $2.
at_place() {
    [ "$(geometry_of "$1")" = "$2" ]
}

for scale in 1 1.25 1.5 1.75 2; do
    export QT_SCALE_FACTOR=$scale
    start_tarnivel "$folder"
    main=$(window_named 'Tarnivel Pro97') || fail "$scale: the main window did not show"
    # The entry chosen with the mouse, where the list is at this scale.
    click_in "$main" $(awk -v s="$scale" 'BEGIN { printf "%d %d", 60 * s, 45 * s }')
    wait_for 50 is_active "$main" || fail "$scale: the main window is not active"
    place=$(geometry_of "$main")
    IFS=', x' read -r _ _ normal_width _ <<<"$place"
    # One logical pixel, in device pixels: 2 from a scale of 1.5 up.
    one=$(awk -v s="$scale" 'BEGIN { p = int(s + 0.5); print (p < 1 ? 1 : p) }')
    for cycle in 1 2 3; do
        if [ "$cycle" = 2 ]; then
            xdotool key shift+F10
            wait_for 30 popup_open || fail "$scale: Shift+F10 opened no menu"
            xdotool key n # Minimize
            way="the window menu"
        else
            xdotool windowminimize "$main"
            way="the window manager"
        fi
        wait_for 50 rolled_up "$main" "$one" ||
            fail "$scale, cycle $cycle: minimized by $way, not rolled up: $(window_facts "$main") $(geometry_of "$main") '$(title_of "$main")'"
        wait_for 50 is_active "$main" || fail "$scale, cycle $cycle: the rolled-up window is not active"
        xdotool key shift+F10
        wait_for 30 popup_open || fail "$scale, cycle $cycle: Shift+F10 opened no menu"
        xdotool key r # Restore
        wait_for 50 title_is "$main" "Tarnivel Pro97" || fail "$scale, cycle $cycle: not restored"
        wait_for 30 at_place "$main" "$place" ||
            fail "$scale, cycle $cycle: the window came back at $(geometry_of "$main"), not at $place"
    done
    pass "scale $scale: rolled up three times and back at $place"
    kill -TERM "$TARNIVEL_PID"
    wait_for 50 process_gone "$TARNIVEL_PID" || fail "$scale: SIGTERM did not end the program"
done
