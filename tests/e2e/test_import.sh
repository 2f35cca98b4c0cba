#!/usr/bin/env bash
# Contacts brought in as a person would: a phone's vCard file opened with
# tarnivel-open (as the file manager's "Open with" runs it) while Tarnivel
# runs, the import window's Import pressed and its report answered; then a
# broken file, which changes nothing; then Cancel, which changes nothing.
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
window_named 'Tarnivel Pro97' >/dev/null || fail "the main window did not show"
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
wait_for 50 bash -c "[ \$(xdotool search --onlyvisible --name '^Tarnivel Pro97\$' | wc -l) -ge 2 ]" ||
    fail "no report box over the main window"
wait_window_gone 'Import Contacts' || fail "the import window stayed"
box=$(xdotool search --onlyvisible --name '^Tarnivel Pro97$' | tail -n1)
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_for 50 bash -c "[ \$(xdotool search --onlyvisible --name '^Tarnivel Pro97\$' | wc -l) -eq 1 ]" ||
    fail "the report box did not close"
lines=$(grep -c $'\r$' "$folder/TARNIVEL.DIR")
[ "$lines" = 7 ] || fail "TARNIVEL.DIR holds $lines lines: $(cat "$folder/TARNIVEL.DIR")"
grep -q '^Smith, Jane Anne (cell) \{47\}1 (212) 555-0142'$'\r''$' "$folder/TARNIVEL.DIR" ||
    fail "no entry for the cell number: $(cat "$folder/TARNIVEL.DIR")"
cmp -s "$folder/TARNIVEL.DIR" "$folder/TARNIVEL.DI\$" || fail "the mirror differs from the directory"
pass "Import adds the six entries to both files, and the report closes with Enter"

# A broken file: a message, and nothing changes.
cp "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir"
"$folder/tarnivel-open" "$E2E_WORK/broken.vcf" >"$E2E_WORK/broken.log" 2>&1 || fail "the broken file was not handed over"
wait_for 50 bash -c "[ \$(xdotool search --onlyvisible --name '^Tarnivel Pro97\$' | wc -l) -ge 2 ]" ||
    fail "no message for the broken file"
box=$(xdotool search --onlyvisible --name '^Tarnivel Pro97$' | tail -n1)
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_for 50 bash -c "[ \$(xdotool search --onlyvisible --name '^Tarnivel Pro97\$' | wc -l) -eq 1 ]" ||
    fail "the message did not close"
xdotool search --onlyvisible --name '^Import Contacts$' >/dev/null 2>&1 && fail "an import window opened for a broken file"
cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" || fail "the broken file changed the directory"
pass "a broken file is told in a message and changes nothing"

# Cancel: nothing changes.
"$folder/tarnivel-open" "$contacts/web-30.vcf" >"$E2E_WORK/cancel.log" 2>&1 || fail "not taken: $(cat "$E2E_WORK/cancel.log")"
import=$(window_named 'Import Contacts') || fail "no import window"
xdotool windowactivate --sync "$import" 2>/dev/null || true
xdotool key --clearmodifiers Escape
wait_window_gone 'Import Contacts' || fail "Escape did not close the import window"
sleep 0.5
cmp -s "$folder/TARNIVEL.DIR" "$E2E_WORK/before.dir" || fail "Cancel changed the directory"
pass "Escape closes the import window and changes nothing"
