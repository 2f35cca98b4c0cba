#!/usr/bin/env bash
# The directory editor under a real window manager. Its frame offers a
# minimize button; an editor minimized that way comes back, the same window
# and to the front, with every opener, with Always on Top off and on. A name
# pasted with the middle button from the X selection, line break and all,
# gives one entry with a blank for the line break.
source "$(dirname "$0")/lib.sh"
if ! command -v xsel >/dev/null; then
    echo "SKIP: xsel is missing (scripts/install-deps test installs it)"
    exit 77
fi

EDITOR_TITLE='Add or Change Tarnivel Pro97 Entries        '

map_state() {
    xwininfo -id "$1" | awk '/Map State/ {print $3}'
}

is_viewable() {
    [ "$(map_state "$1")" = IsViewable ]
}

is_active() {
    [ $(($(xdotool getactivewindow 2>/dev/null || echo 0))) -eq $(($1)) ]
}

minimize() {
    xdotool windowminimize --sync "$1" 2>/dev/null || true
    wait_for 50 bash -c "[ \"\$(xwininfo -id $1 | awk '/Map State/ {print \$3}')\" = IsUnMapped ]" ||
        fail "the window manager did not minimize the editor ($2)"
}

start_display
for ontop in 0 -1; do
    folder=$(make_program_folder "ontop$ontop")
    printf '[Tarnivel]\r\nAlwaysOnTop=%s\r\n' "$ontop" >"$folder/TARNIVEL.INI"
    printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"
    start_tarnivel "$folder"
    main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show (AlwaysOnTop=$ontop)"

    click_in "$main" 100 120 3    # right-click on the list
    editor=$(window_named "$EDITOR_TITLE") || fail "the editor did not open (AlwaysOnTop=$ontop)"

    # name, then what opens the editor again: right-click on the list, on
    # the status panel, and Options > Directory Entries.
    for opener in list status options; do
        minimize "$editor" "AlwaysOnTop=$ontop, before $opener"
        xdotool windowactivate --sync "$main" 2>/dev/null || true
        case $opener in
            list) click_in "$main" 100 120 3 ;;
            status) click_in "$main" 60 235 3 ;;
            options)
                click_in "$main" 115 15
                wait_for 30 popup_open || fail "the Options menu did not open (AlwaysOnTop=$ontop)"
                xdotool key d
                ;;
        esac
        wait_for 50 is_viewable "$editor" ||
            fail "the minimized editor stayed hidden after the $opener opener (AlwaysOnTop=$ontop): $(map_state "$editor")"
        [ "$(xdotool search --onlyvisible --name "^$EDITOR_TITLE\$" | wc -l)" -eq 1 ] ||
            fail "a second editor opened (AlwaysOnTop=$ontop, $opener)"
        wait_for 50 is_active "$editor" ||
            fail "the editor came back but not to the front (AlwaysOnTop=$ontop, $opener)"
        pass "minimized editor comes back with the $opener opener (AlwaysOnTop=$ontop)"
    done

    xdotool key alt+c             # Close
    wait_window_gone "$EDITOR_TITLE" || fail "the editor did not close (AlwaysOnTop=$ontop)"
    click_in "$main" 185 15       # Exit
    wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program (AlwaysOnTop=$ontop)"
done

folder=$(make_program_folder paste)
printf '[Tarnivel]\r\nAlwaysOnTop= 0\r\n' >"$folder/TARNIVEL.INI"
: >"$folder/TARNIVEL.DIR"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show (paste)"
click_in "$main" 100 120 3
editor=$(window_named "$EDITOR_TITLE") || fail "the editor did not open (paste)"
xdotool key Delete            # the placeholder name, selected as the editor opened
printf 'Smith\nJones' | xsel --primary --input
click_in "$editor" 300 38 2   # the middle button on the new name box
xdotool key Return
xdotool type --delay 20 '555-0100'
xdotool key alt+s             # Save New Entry
expected=$(printf 'Smith Jones%59s555-0100\r\n' '' | od -An -tx1)
wait_for 30 bash -c "[ \"\$(od -An -tx1 '$folder/TARNIVEL.DIR' 2>/dev/null)\" = \"$expected\" ]" ||
    fail "TARNIVEL.DIR holds: $(od -c "$folder/TARNIVEL.DIR" 2>&1 | head -8)"
pass "a name pasted with a line break by the middle button is one entry"
click_in "$main" 185 15       # Exit
wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program (paste)"
