#!/usr/bin/env bash
# Contacts brought in as a person would: a phone's vCard file opened with
# tarnivel-open (as the file manager's "Open with" runs it) while Tarnivel
# runs, the import window's Import pressed and its report answered; then
# files that cannot be shown (broken, without numbers, no contacts), which the
# companion reports truthfully and which change nothing; then Cancel, which
# changes nothing.
source "$(dirname "$0")/lib.sh"

start_display
folder=$(make_program_folder)
cp "$E2E_BUILD/tarnivel-open" "$folder/"
contacts=$(cd "$(dirname "$0")/../data/contacts" && pwd)
printf '[Tarnivel]\r\nHomeRegion=US\r\n' >"$folder/TARNIVEL.INI"
printf 'Baker, Ann%60s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"
cp "$contacts/phone-21.vcf" "$E2E_WORK/My Contacts.vcf"
cp "$contacts/broken-utf8.vcf" "$E2E_WORK/broken.vcf"

start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
wait_for 100 test -S "$XDG_RUNTIME_DIR/tarnivel/handover" || fail "the program takes no hand-overs"

"$folder/tarnivel-open" "file://$E2E_WORK/My%20Contacts.vcf" >"$E2E_WORK/open.log" 2>&1 ||
    fail "the file was not taken: $(cat "$E2E_WORK/open.log")"
grep -q "Tarnivel shows the contacts of $E2E_WORK/My Contacts.vcf in its import window." "$E2E_WORK/open.log" ||
    fail "the companion said: $(cat "$E2E_WORK/open.log")"
import=$(window_named 'Import Contacts') || fail "no import window"
screenshot "$import" "$E2E_WORK/import.png" 2>/dev/null || true
pass "tarnivel-open hands a file: URL over, and the import window opens"

# While it is up, another file is answered busy.
if "$folder/tarnivel-open" "$E2E_WORK/My Contacts.vcf" >"$E2E_WORK/busy.log" 2>&1; then
    fail "a second file was taken while the import window was up"
fi
grep -q 'Tarnivel is busy; nothing was imported.' "$E2E_WORK/busy.log" || fail "the companion said: $(cat "$E2E_WORK/busy.log")"
pass "another file is answered busy while the window is up"

xdotool windowactivate --sync "$import" 2>/dev/null || true
xdotool key --clearmodifiers alt+i
box=$(message_box 'Tarnivel Pro97' "$main" '' 50) || fail "no report box over the main window"
wait_window_gone 'Import Contacts' || fail "the import window stayed"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_for 50 bash -c "[ \$(xdotool search --onlyvisible --name '^Tarnivel Pro97\$' | wc -l) -eq 1 ]" ||
    fail "the report box did not close"
lines=$(grep -c $'\r$' "$folder/TARNIVEL.DIR")
[ "$lines" = 7 ] || fail "TARNIVEL.DIR holds $lines lines: $(cat "$folder/TARNIVEL.DIR")"
grep -q '^Smith, Jane Anne (Cell) \{47\}1 (212) 555-0142'$'\r''$' "$folder/TARNIVEL.DIR" ||
    fail "no entry for the cell number: $(cat "$folder/TARNIVEL.DIR")"
cmp -s "$folder/TARNIVEL.DIR" "$folder/TARNIVEL.DI\$" || fail "the mirror differs from the directory"
pass "Import adds the six entries to both files, and the report closes with Enter"

# Files the program reads and cannot show: the companion says why, in a box
# and on its error output, and exits non-zero; nothing changes.
cp "$contacts/no-numbers.vcf" "$E2E_WORK/no-numbers.vcf"
cp "$contacts/letter.vcf" "$E2E_WORK/letter.vcf"
cp "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir"
refused_with() { # file, what the companion must say
    local log="$E2E_WORK/refused.log"
    "$folder/tarnivel-open" "$1" >"$log" 2>&1 &
    local opener=$!
    local box
    box=$(message_box 'Tarnivel Pro97' "$main" '' 100) || fail "no message for $1: $(cat "$log")"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    wait_for 50 bash -c "[ \$(xdotool search --onlyvisible --name '^Tarnivel Pro97\$' | wc -l) -eq 1 ]" ||
        fail "the message for $1 did not close"
    wait "$opener" && fail "the companion exited 0 for $1: $(cat "$log")"
    grep -qF "tarnivel-open: $2" "$log" || fail "for $1 the companion said: $(cat "$log")"
    grep -q 'Tarnivel shows the contacts' "$log" && fail "the companion claimed $1 was shown"
    xdotool search --onlyvisible --name '^Import Contacts$' >/dev/null 2>&1 &&
        fail "an import window opened for $1"
    cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" || fail "$1 changed the directory"
    return 0
}
refused_with "$E2E_WORK/broken.vcf" '"broken.vcf" cannot be read: Line 3 is not UTF-8 text, as a vCard file of version 3.0 must be. Nothing was imported.'
pass "a broken file: the companion tells why, exits non-zero, and nothing changes"
refused_with "$E2E_WORK/no-numbers.vcf" '"no-numbers.vcf" holds no telephone numbers. Nothing was imported.'
pass "a file without numbers: the companion tells why and exits non-zero"
refused_with "$E2E_WORK/letter.vcf" '"letter.vcf" is not a contacts file. Tarnivel imports vCard files (.vcf) and CSV files (.csv) as address books export them. Nothing was imported.'
pass "a file that holds no contacts: the companion tells why and exits non-zero"

# A link the user opens stands for its file. Cancel: nothing changes.
ln -s "$contacts/web-30.vcf" "$E2E_WORK/link.vcf"
"$folder/tarnivel-open" "$E2E_WORK/link.vcf" >"$E2E_WORK/cancel.log" 2>&1 || fail "a link to contacts was not taken: $(cat "$E2E_WORK/cancel.log")"
import=$(window_named 'Import Contacts') || fail "no import window"
xdotool windowactivate --sync "$import" 2>/dev/null || true
xdotool key --clearmodifiers Escape
wait_window_gone 'Import Contacts' || fail "Escape did not close the import window"
options_menu_opens "$main" || fail "after Cancel the main window did not answer its Options button"
cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" || fail "Cancel changed the directory"
pass "a link to a contacts file opens its file; Escape closes the import window and changes nothing"

# A file handed over while the user types in another program (xev, which logs
# the keys it gets): the window comes up without the keyboard and asks for
# attention; the Enter typed elsewhere imports nothing. Turned to, it answers.
xev -name 'Other Program' >"$E2E_WORK/xev.log" 2>&1 &
E2E_PIDS+=($!)
other=$(window_named 'Other Program') || fail "the other program's window did not show"
xdotool windowactivate --sync "$other" || fail "the other program was not activated"
"$folder/tarnivel-open" "$contacts/web-30.vcf" >"$E2E_WORK/offered.log" 2>&1 || fail "not taken: $(cat "$E2E_WORK/offered.log")"
import=$(window_named 'Import Contacts') || fail "no import window"
wait_for 30 has_state "$import" DEMANDS_ATTENTION || fail "the import window does not ask for attention: $(wm_state "$import")"
is_active "$other" || fail "the import window took the keyboard from the window typed in"
xdotool key Return
wait_for 50 grep -q 'keysym 0x[0-9a-f]*, Return)' "$E2E_WORK/xev.log" || fail "the other program did not get its Enter"
is_active "$other" || fail "the import window took the keyboard while the user typed"
cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" || fail "an Enter typed elsewhere imported"
window_named 'Import Contacts' >/dev/null || fail "the import window did not wait for the user"
xdotool windowactivate --sync "$import" 2>/dev/null || true
xdotool key --clearmodifiers Escape
wait_window_gone 'Import Contacts' || fail "turned to, the import window did not take Escape"
pass "a handed-over file's window takes none of another program's keys, asks for attention, and answers once turned to"

# The same while the user types in Tarnivel's own main window, which the
# import window then stands over: its access keys wait for the user's turn as
# every other key does. Alt+I first (it would import at once), then Alt+N (it
# would uncheck every row, so that the user's own Import later adds nothing).
main=$(window_named 'Tarnivel Pro97') || fail "the main window is not there"
xdotool windowactivate --sync "$main" || fail "the main window was not activated"
"$folder/tarnivel-open" "$contacts/web-30.vcf" >"$E2E_WORK/offered-main.log" 2>&1 || fail "not taken: $(cat "$E2E_WORK/offered-main.log")"
import=$(window_named 'Import Contacts') || fail "no import window"
wait_for 30 has_state "$import" DEMANDS_ATTENTION || fail "the import window does not ask for attention: $(wm_state "$import")"
xdotool key --clearmodifiers alt+i
sleep 1
cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" || fail "Alt+I typed in the main window imported"
window_named 'Import Contacts' >/dev/null || fail "the import window did not wait for the user"
xdotool key --clearmodifiers alt+n
sleep 1
xdotool windowactivate --sync "$import" 2>/dev/null || true
wait_for 30 is_active "$import" || fail "switching to it did not turn the user to the import window"
xdotool key --clearmodifiers alt+i
box=$(message_box 'Tarnivel Pro97' "$main" '' 50) || fail "no report box after the user's own Import"
wait_window_gone 'Import Contacts' || fail "turned to, the import window did not take Alt+I"
cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" &&
    fail "the user's own Import added nothing: Alt+N typed in the main window had unchecked the rows"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
pass "typed in the main window, Alt+I and Alt+N wait for the user's turn to the import window"
