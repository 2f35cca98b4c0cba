#!/usr/bin/env bash
# The address books people have, on a laptop's 1366x768 screen: each source's
# export opened with tarnivel-open (as the file manager's "Open with" runs
# it), its import window measured against the screen, and Import pressed by
# its key. Then the last import undone from its report, and another later
# from the window menu, both through the real boxes.
E2E_SCREEN=1366x768x24
source "$(dirname "$0")/lib.sh"

start_display
folder=$(make_program_folder)
cp "$E2E_BUILD/tarnivel-open" "$folder/"
contacts=$(cd "$(dirname "$0")/../data/contacts" && pwd)
printf '[Tarnivel]\r\nHomeRegion=US\r\n' >"$folder/TARNIVEL.INI"
printf 'Baker, Ann%60s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"

start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
wait_for 100 test -S "$XDG_RUNTIME_DIR/tarnivel/handover" || fail "the program takes no hand-overs"

lines() { grep -c $'\r$' "$folder/TARNIVEL.DIR"; }

# Opens file $1 and waits for the import window; fails unless the whole
# window, frame and title bar included, is on the screen.
open_whole() {
    local import frame x y w h
    "$folder/tarnivel-open" "$1" >"$E2E_WORK/open.log" 2>&1 ||
        fail "$1 was not taken: $(cat "$E2E_WORK/open.log")"
    import=$(window_named 'Import Contacts') || fail "no import window for $1"
    wait_for 50 frame_of "$import" >/dev/null || fail "the import window for $1 got no frame"
    frame=$(frame_of "$import")
    read -r x y w h < <(geometry_of "$frame" | tr ',x' '  ')
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le 768 ] ||
        fail "the import window for $(basename "$1") is not whole on a 1366x768 screen: ${w}x${h} at $x,$y"
    echo "$import"
}

# Imports what the window checked, by Alt+I, and closes the report with $1.
import_with() {
    local import=$1 key=$2 box
    xdotool windowactivate --sync "$import" 2>/dev/null || true
    xdotool key --clearmodifiers alt+i
    box=$(message_box 'Tarnivel Pro97' "$main" '' 100) || fail "no report"
    wait_window_gone 'Import Contacts' || fail "the import window stayed"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers "$key"
    wait_for 50 bash -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" || fail "the report did not close"
}

for source in android-labels-21.vcf apple-labels-30.vcf desktop-40.vcf google-2024.csv \
    outlook-full.csv thunderbird.csv unknown-columns.csv; do
    before=$(lines)
    import=$(open_whole "$contacts/$source")
    import_with "$import" Return
    after=$(lines)
    [ "$after" -gt "$before" ] || fail "$source added nothing: $(cat "$folder/TARNIVEL.DIR")"
    cmp -s "$folder/TARNIVEL.DIR" "$folder/TARNIVEL.DI\$" || fail "after $source the mirror differs"
    pass "$source: the window is whole on a 1366x768 screen, and Import adds $((after - before)) entries"
done

# Undo Import in the report, by its key: the directory is as before.
cp "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir"
import=$(open_whole "$contacts/phone-21.vcf")
import_with "$import" alt+u
box=$(message_box 'Tarnivel Pro97' "$main" '' 100) || fail "no message after the undo"
answer "$box"
cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" || fail "the undo left: $(diff "$E2E_WORK/before.dir" "$folder/TARNIVEL.DIR")"
cmp -s "$folder/TARNIVEL.DIR" "$folder/TARNIVEL.DI\$" || fail "after the undo the mirror differs"
pass "Undo Import in the report takes the import's entries out of both files"

# Later, from the window menu: Shift+F10, U; Enter keeps the entries (Cancel
# is the question's default), and Alt+R removes them.
import=$(open_whole "$contacts/web-30.vcf")
import_with "$import" Return
[ "$(lines)" -gt "$(grep -c $'\r$' "$E2E_WORK/before.dir")" ] || fail "web-30.vcf added nothing"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers shift+F10
wait_for 50 popup_open || fail "the window menu did not open"
xdotool key --clearmodifiers u
box=$(message_box 'Tarnivel Pro97' "$main" '' 100) || fail "no question before the undo"
imported=$(lines)
answer "$box"
[ "$(lines)" -eq "$imported" ] || fail "Enter in the question removed the import"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers shift+F10
wait_for 50 popup_open || fail "the window menu did not open"
xdotool key --clearmodifiers u
box=$(message_box 'Tarnivel Pro97' "$main" '' 100) || fail "no question before the undo"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers alt+r
wait_for 50 bash -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" || fail "the question $box did not close"
box=$(message_box 'Tarnivel Pro97' "$main" '' 100) || fail "no message after the undo"
answer "$box"
cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" || fail "the undo left: $(diff "$E2E_WORK/before.dir" "$folder/TARNIVEL.DIR")"
cmp -s "$folder/TARNIVEL.DIR" "$folder/TARNIVEL.DI\$" || fail "after the undo the mirror differs"
pass "the window menu's Undo Last Import: Enter keeps the import, Alt+R takes it out"
