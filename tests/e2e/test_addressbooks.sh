#!/usr/bin/env bash
# Address books on a real CardDAV server (Debian's Radicale on 127.0.0.1),
# with a real secret service (gnome-keyring-daemon) on the test's own session
# bus, on a 1366x768 screen. By keyboard alone: the window menu's Address
# Books, Add..., the server, user name and password typed, Enter to find the
# books and Enter to add them, the first sync's changes looked at and
# applied. Then the server's contacts change through CardDAV itself (one
# changed, one deleted, one added) and Sync Now brings exactly those; with
# the sync at start-up chosen, the next start brings the next change by
# itself, the password taken from the keyring and nothing asked. By
# mouse: a second book over TLS, from a server whose certificate a
# certificate authority of the test's own signed, added and synced with
# clicks; Remove takes its entries out again. The password is in the
# keyring and in no file of the program's.
source "$(dirname "$0")/lib.sh"

tree=(/usr/bin/python3 "$(dirname "$0")/atspi_tree.py")
# E2E_SHOTS=FOLDER keeps a picture of the window $2 at each step, to look at.
shot() { [ -z "${E2E_SHOTS:-}" ] || screenshot "$2" "$E2E_SHOTS/$1.png"; }
command -v curl >/dev/null || { echo "SKIP: curl is missing (scripts/install-deps test installs it)"; exit 77; }

E2E_SCREEN=1366x768x24 start_display "${1:-openbox}"
start_accessibility_bus
start_keyring

export DAV_USER=ann DAV_PASSWORD='correct horse 7'
server=$(start_radicale "$DAV_USER" "$DAV_PASSWORD")
book=$server/$DAV_USER/friends/
dav -X PROPFIND -H 'Depth: 0' "$server/$DAV_USER/" >/dev/null || fail "the user's home on the server was not made"
dav_book "$book" Friends || fail "the address book could not be made on the server"
card() { # card FILE UID FN N TEL...
    local file=$1 uid=$2 fn=$3 n=$4
    shift 4
    { printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nN:%s\r\n' "$uid" "$fn" "$n"
      for tel in "$@"; do printf 'TEL;%s\r\n' "$tel"; done
      printf 'END:VCARD\r\n'; } >"$E2E_WORK/$file"
}
card ada.vcf ada 'Ada Lovelace' 'Lovelace;Ada;;;' 'TYPE=CELL:+1 212 555 0101' 'TYPE=WORK:212-555-0102'
card bob.vcf bob 'Bob Ray' 'Ray;Bob;;;' 'TYPE=HOME:(212) 555-0199'
card fax.vcf fax 'Fax Only' 'Only;Fax;;;' 'TYPE=WORK,FAX:212 555 0111'
for c in ada bob fax; do dav_put "$book$c.vcf" "$E2E_WORK/$c.vcf" || fail "card $c was not put"; done

folder=$(make_program_folder)
printf '[Tarnivel]\r\nHomeRegion=US\r\n' >"$folder/TARNIVEL.INI"
printf 'Corner Bakery%57s555-0123\r\n' '' >"$folder/TARNIVEL.DIR"
entries() { tr -d '\r' <"$folder/TARNIVEL.DIR" | sed 's/  \+/ | /'; }
export TARNIVEL_CA_CERTIFICATES=$E2E_WORK/ca.pem
make_test_ca
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"

# By keyboard: Shift+F10, B for Address Books, Alt+D for Add...
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers shift+F10
wait_for 30 popup_open || fail "Shift+F10 opened no window menu"
xdotool key b
books=$(window_named 'Address Books') || fail "B in the window menu opened no Address Books window"
xdotool key --clearmodifiers alt+d
adding=$(window_named 'Add Address Book') || fail "Alt+D opened no Add Address Book window"
xdotool type --delay 20 "$server/"
xdotool key Tab
xdotool type --delay 20 "$DAV_USER"
xdotool key Tab
xdotool type --delay 20 'wrong password'
xdotool key Return
"${tree[@]}" "$TARNIVEL_PID" text '*does not take the user name ann with this password*' >/dev/null ||
    fail "a wrong password was not told"
pass "a wrong password is told in the window, in words the user can act on"
xdotool key ctrl+a BackSpace
xdotool type --delay 20 "$DAV_PASSWORD"
xdotool key Return
"${tree[@]}" "$TARNIVEL_PID" text 'Friends' >/dev/null || fail "the server's book was not listed"
shot find "$adding"
xdotool key Return
review=$(window_named 'Address Book Changes') || fail "the first sync showed no changes to look at"
shot review "$review"
[ "$(entries)" = "Corner Bakery | 555-0123" ] || fail "the directory changed before the user looked: $(entries)"
xdotool windowactivate --sync "$review" 2>/dev/null || true
xdotool key Return
wait_window_gone 'Address Book Changes' || fail "Enter did not apply the changes"
wait_for 50 grep -q 'Ray, Bob' "$folder/TARNIVEL.DIR" || fail "the book's entries are not in the directory: $(entries)"
expected='Corner Bakery | 555-0123
Lovelace, Ada (Cell) | 1 (212) 555-0101
Lovelace, Ada (Work) | 1 (212) 555-0102
Ray, Bob | 1 (212) 555-0199'
[ "$(entries | sort)" = "$(sort <<<"$expected")" ] || fail "the directory after the first sync: $(entries)"
cmp -s <(tr -d '\r' <"$folder/TARNIVEL.DIR") <(tr -d '\r' <"$folder/TARNIVEL.DI\$") || fail "the mirror differs"
pass "by keyboard: the book found and added, the first sync looked at and applied, faxes left out"

# The password went to the keyring, not to a file of the program's.
grep -rlF "$DAV_PASSWORD" "$folder" && fail "the password is in a file of the program's"
secret-tool search --all server tarnivel 2>/dev/null | grep -q "secret = $DAV_PASSWORD" ||
    fail "the password is not in the secret service: $(secret-tool search --all server tarnivel 2>&1)"
grep -q "$DAV_USER" "$folder/TARNIVEL.INI" || fail "the settings file does not name the book's user"
pass "the password is in the secret service and in no file of the program's"

# The server's contacts change through CardDAV.
card bob.vcf bob 'Bob Ray' 'Ray;Bob;;;' 'TYPE=HOME:(212) 555-0142'
dav_put "$book/bob.vcf" "$E2E_WORK/bob.vcf" || fail "bob's change was not put"
dav_delete "$book/ada.vcf" || fail "ada was not deleted"
card cy.vcf cy 'Cy Young' 'Young;Cy;;;' 'TYPE=CELL:212.555.0177'
dav_put "$book/cy.vcf" "$E2E_WORK/cy.vcf" || fail "cy was not put"
xdotool windowactivate --sync "$books" 2>/dev/null || true
xdotool key --clearmodifiers alt+s
expected='Corner Bakery | 555-0123
Ray, Bob | 1 (212) 555-0142
Young, Cy | 1 (212) 555-0177'
wait_for 100 bash -c "[ \"\$(tr -d '\r' <'$folder/TARNIVEL.DIR' | sed 's/  \+/ | /' | sort)\" = \"$(sort <<<"$expected")\" ]" ||
    fail "Sync Now did not bring exactly the server's changes: $(entries)"
shot synced "$books"
pass "Sync Now brings exactly the changes made on the server: one changed, one deleted, one added"

# By mouse: a book over TLS, its server's certificate from the test's own authority.
tls=$(DAV_CA=$E2E_WORK/ca.pem start_radicale "$DAV_USER" "$DAV_PASSWORD" "$E2E_WORK/server.pem" "$E2E_WORK/server.key")
DAV_CA=$E2E_WORK/ca.pem dav_book "$tls/$DAV_USER/work/" 'Work' || fail "the TLS book was not made"
card dee.vcf dee 'Dee Dunn' 'Dunn;Dee;;;' 'TYPE=WORK:212-555-0160'
DAV_CA=$E2E_WORK/ca.pem dav_put "$tls/$DAV_USER/work/dee.vcf" "$E2E_WORK/dee.vcf" || fail "dee was not put"
click() { # click ROLE NAME
    local at
    at=$("${tree[@]}" "$TARNIVEL_PID" where "$1" "$2") || fail "no $1 \"$2\" to click"
    # shellcheck disable=SC2086
    xdotool mousemove $at
    sleep 0.2
    xdotool click 1
}
click 'push button' 'Add...'
adding=$(window_named 'Add Address Book') || fail "a click on Add... opened no window"
click 'text' 'Server:'
xdotool type --delay 20 "$tls/$DAV_USER/work/"
click 'text' 'User name:'
xdotool type --delay 20 "$DAV_USER"
click 'password text' 'Password:'
xdotool type --delay 20 "$DAV_PASSWORD"
click 'push button' 'Find Address Books'
"${tree[@]}" "$TARNIVEL_PID" text 'Work' >/dev/null || fail "the TLS book was not listed"
click 'push button' 'Add'
review=$(window_named 'Address Book Changes') || fail "the TLS book's first sync showed nothing to look at"
click 'push button' 'Apply'
wait_for 100 grep -q 'Dunn, Dee' "$folder/TARNIVEL.DIR" || fail "the TLS book's entry is not in the directory: $(entries)"
pass "by mouse: a book over TLS, its certificate from the test's own authority, added and synced"

click 'table cell' 'Work'
click 'push button' 'Remove...'
confirm=$(message_box 'Tarnivel Pro97' "$main") || fail "Remove... asked nothing"
click 'push button' 'Remove'
wait_for 50 bash -c "! grep -q 'Dunn, Dee' '$folder/TARNIVEL.DIR'" || fail "the removed book's entry stayed: $(entries)"
grep -q 'Young, Cy' "$folder/TARNIVEL.DIR" || fail "removing one book took another's entries: $(entries)"
grep -q "$tls" "$folder/TARNIVEL.INI" && fail "the removed book is still in the settings file"
pass "Remove takes the book's entries out and leaves the other book's"

# Sync at start-up and every hour, chosen by keyboard; the next start brings
# a change made meanwhile by itself, with the password from the keyring.
xdotool windowactivate --sync "$books" 2>/dev/null || true
xdotool key --clearmodifiers alt+h
wait_for 50 grep -q 'SyncAtStart=-1' "$folder/TARNIVEL.INI" || fail "Alt+H did not choose the sync at start-up: $(cat "$folder/TARNIVEL.INI")"
xdotool key Escape
wait_window_gone 'Address Books' || fail "Escape did not close Address Books"
xdotool windowactivate --sync "$main" 2>/dev/null || true
click_in "$main" 185 15 # Exit
wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program"
card cy.vcf cy 'Cy Young' 'Young;Cy;;;' 'TYPE=CELL:212.555.0178'
dav_put "$book/cy.vcf" "$E2E_WORK/cy.vcf" || fail "cy's change was not put"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show again"
wait_for 150 grep -q '555-0178' "$folder/TARNIVEL.DIR" || fail "the start did not sync: $(entries)"
grep -q '555-0177' "$folder/TARNIVEL.DIR" && fail "the start's sync left the old number: $(entries)"
xdotool search --onlyvisible --name '^(Address Book Changes|Address Book Password)$' >/dev/null 2>&1 &&
    fail "the start's sync asked the user something"
pass "with the sync at start-up chosen, the next start brings the server's change by itself"
