#!/usr/bin/env bash
# The first start in an empty folder, on a 1366x768 screen at 100 % and at
# 150 %, as a person meets it:
# - the three messages, then the help beside the main window, which is always
#   on top: the two frames do not overlap, and the help lies on the screen;
# - the next start brings back only the two directory messages (there is no
#   directory yet), neither the settings message nor the help.
E2E_SCREEN=${E2E_SCREEN:-1366x768x24}
source "$(dirname "$0")/lib.sh"

# The frame of window $1 on the screen, as "left top right bottom".
frame_rect() {
    local geometry x y w h l r t b
    geometry=$(geometry_of "$1")
    x=${geometry%%,*}; y=${geometry#*,}; y=${y%% *}
    w=${geometry##* }; h=${w#*x}; w=${w%x*}
    read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    echo "$((x - l)) $((y - t)) $((x + w + r - 1)) $((y + h + b - 1))"
}
framed() {
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}
# Answers the program's messages until its main window shows; the number
# answered goes to messages, the main window's id to main.
answer_messages() {
    messages=0
    local box
    while true; do
        box=$(message_box 'Tarnivel Pro97' '' '' 100) || fail "neither a message nor the main window showed"
        # The main window is the one with the Options button: the messages'
        # windows are wider than high.
        local size
        size=$(geometry_of "$box" | cut -d' ' -f2)
        if [ "${size%x*}" -lt "${size#*x}" ]; then
            main=$box
            return
        fi
        answer "$box"
        messages=$((messages + 1))
    done
}
screen_width=${E2E_SCREEN%%x*}
screen_height=${E2E_SCREEN#*x}; screen_height=${screen_height%%x*}

start_display "${1:-}"
xdotool mousemove 0 0

for scale in 1 1.5; do
    folder=$(make_program_folder "scale-$scale")
    export QT_SCALE_FACTOR=$scale
    start_tarnivel "$folder"
    answer_messages
    [ "$messages" -eq 3 ] || fail "$messages messages at the first start at $scale"
    help=$(window_named 'Tarnivel Help') || fail "the help did not show at $scale"
    wait_for 50 framed "$help" || fail "the help was not framed at $scale"
    wait_for 50 framed "$main" || fail "the main window was not framed at $scale"
    wait_for 50 is_above "$main" || fail "the main window is not always on top at $scale"
    read -r hl ht hr hb <<<"$(frame_rect "$help")"
    read -r ml mt mr mb <<<"$(frame_rect "$main")"
    if [ "$hr" -ge "$ml" ] && [ "$mr" -ge "$hl" ] && [ "$hb" -ge "$mt" ] && [ "$mb" -ge "$ht" ]; then
        fail "at $scale the help's frame $hl,$ht-$hr,$hb overlaps the main window's $ml,$mt-$mr,$mb"
    fi
    [ "$hl" -ge 0 ] && [ "$ht" -ge 0 ] && [ "$hr" -lt "$screen_width" ] && [ "$hb" -lt "$screen_height" ] ||
        fail "at $scale the help's frame $hl,$ht-$hr,$hb leaves the screen"
    pass "first start at $scale: three messages, the help beside the main window"

    # Exit, and start again.
    click_in "$main" "$(awk -v s="$scale" 'BEGIN { printf "%d", 185 * s }')" \
        "$(awk -v s="$scale" 'BEGIN { printf "%d", 15 * s }')"
    wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program at $scale"
    wait_window_gone 'Tarnivel Help' || fail "the help stayed after the exit at $scale"
    [ -f "$folder/TARNIVEL.INI" ] || fail "the first start left no settings file at $scale"
    start_tarnivel "$folder"
    answer_messages
    [ "$messages" -eq 2 ] || fail "$messages messages at the second start at $scale"
    [ "$(xdotool search --onlyvisible --name '^Tarnivel Pro97$' | wc -l)" -eq 1 ] ||
        fail "a message showed beside the main window at the second start at $scale"
    ! xdotool search --onlyvisible --name '^Tarnivel Help$' >/dev/null 2>&1 ||
        fail "the help came back at the second start at $scale"
    click_in "$main" "$(awk -v s="$scale" 'BEGIN { printf "%d", 185 * s }')" \
        "$(awk -v s="$scale" 'BEGIN { printf "%d", 15 * s }')"
    wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the second start at $scale"
    pass "second start at $scale: the two directory messages only, no help"
done
