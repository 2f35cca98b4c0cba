#!/usr/bin/env bash
# The program as a distribution ships it: the install tree, the Debian package
# built by CPack, and the packaged program started by an ordinary user with an
# empty home, who finds the files in ~/.local/share/tarnivel and the help in
# the install's data folder.
source "$(dirname "$0")/lib.sh"
for tool in cpack desktop-file-validate update-desktop-database appstreamcli lintian dpkg-deb setpriv xdg-mime xdg-open; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

app=org.tarnivel.Tarnivel
# The dialing rules' and the address books' modules lie in the install's
# private library folder.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$E2E_BUILD/CMakeCache.txt")
[ -n "$libdir" ] || fail "the build names no library folder"
# In the order of the C locale, as the listings below are sorted.
expected_files="usr/bin/tarnivel
usr/bin/tarnivel-open
usr/$libdir/tarnivel/tarnivel-books.so
usr/$libdir/tarnivel/tarnivel-dialingrules.so
usr/share/applications/$app.Dial.desktop
usr/share/applications/$app.desktop
usr/share/doc/tarnivel/changelog.gz
usr/share/doc/tarnivel/copyright
usr/share/icons/hicolor/scalable/apps/$app.svg
usr/share/man/man1/tarnivel-open.1.gz
usr/share/man/man1/tarnivel.1.gz
usr/share/metainfo/$app.metainfo.xml
usr/share/tarnivel/TARNIVEL.HLP"

# The install tree.
tree=$E2E_WORK/tree
DESTDIR=$tree cmake --install "$E2E_BUILD" --prefix /usr >"$E2E_WORK/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$E2E_WORK/install.log")"
[ "$(cd "$tree" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" = "$expected_files" ] ||
    fail "the install tree holds: $(cd "$tree" && find . -type f | sort)"
desktop-file-validate "$tree/usr/share/applications/$app.desktop" || fail "the desktop entry is not valid"
desktop-file-validate "$tree/usr/share/applications/$app.Dial.desktop" || fail "the tel: handler's entry is not valid"
grep -qx 'MimeType=x-scheme-handler/tel;text/vcard;text/x-vcard;' "$tree/usr/share/applications/$app.Dial.desktop" &&
    grep -qx 'Exec=tarnivel-open %u' "$tree/usr/share/applications/$app.Dial.desktop" ||
    fail "the tel: handler's entry does not hand links and contacts files to tarnivel-open"
appstreamcli validate --no-net "$tree/usr/share/metainfo/$app.metainfo.xml" >"$E2E_WORK/as.log" 2>&1 ||
    fail "the metainfo is not valid: $(cat "$E2E_WORK/as.log")"
grep -q '^Keywords=.*dialer;.*modem;.*call;' "$tree/usr/share/applications/$app.desktop" ||
    fail "the desktop entry lacks its keywords"
zcat "$tree/usr/share/man/man1/tarnivel.1.gz" | grep -q '^\.TH TARNIVEL 1' || fail "no manual page"
ldd "$tree/usr/bin/tarnivel" | grep -E 'phonenumber|protobuf|absl' &&
    fail "the program itself links the dialing rules' libraries"
module_libraries=$(ldd "$tree/usr/$libdir/tarnivel/tarnivel-dialingrules.so")
grep -q libphonenumber <<<"$module_libraries" ||
    fail "the dialing rules module does not link libphonenumber"
ldd "$tree/usr/bin/tarnivel" | grep -E 'Qt6Network|keychain' &&
    fail "the program itself links the address books' network and keyring libraries"
books_libraries=$(ldd "$tree/usr/$libdir/tarnivel/tarnivel-books.so")
grep -q libQt6Network <<<"$books_libraries" && grep -q libqt6keychain <<<"$books_libraries" ||
    fail "the address books' module does not link Qt Network and QtKeychain: $books_libraries"
pass "the install tree holds the program, its dialing rules and address books modules, help, desktop entry, metainfo, icon and manual page; both validate"

# The package.
cpack --config "$E2E_BUILD/CPackConfig.cmake" -G DEB -B "$E2E_WORK/pkg" >"$E2E_WORK/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$E2E_WORK/cpack.log")"
deb=$(ls "$E2E_WORK"/pkg/tarnivel_*_*.deb)
[ "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)" = "$expected_files" ] ||
    fail "the package holds: $(dpkg-deb -c "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6serialport6 libx11-6 libqt6network6 libphonenumber8 libqt6keychain1; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
lintian --fail-on error "$deb" >"$E2E_WORK/lintian.log" 2>&1 || fail "lintian: $(cat "$E2E_WORK/lintian.log")"
apt-get install -s "$deb" >"$E2E_WORK/apt.log" 2>&1 || fail "apt cannot install it: $(cat "$E2E_WORK/apt.log")"
pass "the package holds the same files, depends on what the program links, passes lintian and installs"

# The packaged program, run by an ordinary user with an empty home.
start_display
root=$E2E_WORK/root
dpkg-deb -x "$deb" "$root"
chmod 755 "$E2E_WORK"
user=65534
home=$E2E_WORK/home
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
chown -R "$user:$user" "$home"
# The lock lives in the user's own runtime folder, not the test's.
(cd "$home" && exec setpriv --reuid=$user --regid=$user --clear-groups \
    env -i HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 "$root/usr/bin/tarnivel" >"$E2E_WORK/user.log" 2>&1) &
TARNIVEL_PID=$!
E2E_PIDS+=($TARNIVEL_PID)

data=$home/.local/share/tarnivel
for n in 1 2 3; do
    box=$(window_named 'Tarnivel Pro97') || fail "message $n of the first start did not show"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    wait_for 50 bash -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" || fail "message $n did not close"
done
window_named 'Tarnivel Help' >/dev/null || fail "the help did not open from the install's data folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
[ "$(od -An -c "$data/TARNIVEL.INI" 2>/dev/null | tr -s ' ')" = "$(printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\n' | od -An -c | tr -s ' ')" ] ||
    fail "no settings file in $data: $(ls -la "$data" 2>&1)"
[ "$(stat -c '%u %a' "$data")" = "$user 700" ] || fail "the data folder is $(stat -c '%U %a' "$data")"
pass "the first start names and writes the user's data folder, private to the user, and opens the installed help"

click_in "$main" 100 120 3
editor=$(window_named 'Add or Change Tarnivel Pro97 Entries        ') || fail "the editor did not open"
click_in "$editor" 300 38
xdotool key ctrl+a
xdotool type --delay 20 'Corner Bakery'
xdotool key Tab ctrl+a
xdotool type --delay 20 '555-0123'
xdotool key alt+s
expected=$(printf 'Corner Bakery%57s555-0123\r\n' '' | od -An -tx1)
wait_for 30 bash -c "[ \"\$(od -An -tx1 '$data/TARNIVEL.DIR' 2>/dev/null)\" = \"$expected\" ]" ||
    fail "TARNIVEL.DIR in the data folder holds: $(od -c "$data/TARNIVEL.DIR" 2>&1 | head -5)"
[ "$(od -An -tx1 "$data/TARNIVEL.DI\$")" = "$expected" ] || fail "TARNIVEL.DI\$ differs"
[ -z "$(find "$root/usr/bin" -name 'TARNIVEL*')" ] || fail "files were written beside the installed program"
pass "an entry added through the editor lands in the data folder byte for byte"

# A port chosen from the settings dialog's device list is the next dial's: the
# modem simulator, named by a link in the folder of stable device names as a
# USB modem's by-id name would be.
click_in "$main" 185 15       # Exit
wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program"
byid=$E2E_WORK/by-id
mkdir -p "$byid"
"$E2E_BUILD/tarnivel-modemsim" --link "$byid/usb-Test_Modem_0001-if00" --log "$E2E_WORK/modem.log" --digit-ms 20 >/dev/null &
E2E_PIDS+=($!)
wait_for 50 test -e "$byid/usb-Test_Modem_0001-if00" || fail "the modem simulator did not start"
device=$(readlink -f "$byid/usb-Test_Modem_0001-if00")
chmod 755 "$byid"
chmod 666 "$(readlink -f "$byid/usb-Test_Modem_0001-if00")"
printf '[Tarnivel]\r\nDialWaitSecs=0\r\n' >"$data/TARNIVEL.INI"
chown "$user:$user" "$data/TARNIVEL.INI"
(cd "$home" && exec setpriv --reuid=$user --regid=$user --clear-groups \
    env -i HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 TARNIVEL_SERIAL_BY_ID="$byid" "$root/usr/bin/tarnivel" >"$E2E_WORK/user2.log" 2>&1) &
TARNIVEL_PID=$!
E2E_PIDS+=($TARNIVEL_PID)
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show again"
click_in "$main" 115 15       # the Options button
wait_for 30 popup_open || fail "the Options menu did not open"
xdotool key s                 # Settings Change...
settings=$(window_named 'Tarnivel Pro97 Settings    ') || fail "the settings dialog did not open"
click_in "$settings" 60 53 3  # a right-click on COM2
wait_for 30 popup_open || fail "the port button's menu did not open"
xdotool key Down Return       # the first device: stable names come first
wait_for 30 popup_closed || fail "the port button's menu did not close"
xdotool key alt+o             # OK
wait_window_gone 'Tarnivel Pro97 Settings    ' || fail "the settings dialog did not close"
grep -q "^COM2=$byid/usb-Test_Modem_0001-if00"$'\r' "$data/TARNIVEL.INI" ||
    fail "the device was not kept: $(cat -A "$data/TARNIVEL.INI")"
grep -q $'^CommPort= 2\r' "$data/TARNIVEL.INI" || fail "COM2 was not taken: $(cat -A "$data/TARNIVEL.INI")"
click_in "$main" 60 50        # the entry
xdotool key Return            # dial it
wait_for 100 grep -q 'DIAL 555-0123 (voice)' "$E2E_WORK/modem.log" ||
    fail "the dial did not reach the chosen device: $(cat "$E2E_WORK/modem.log" 2>&1)"
pass "a device chosen from a port button's menu is kept in the settings and dialed through"

# A tel: link handed over by the installed companion, as the user: through a
# socket in the user's own runtime folder, closed to others, to the running
# program, which offers it in Manual Dial. The locale names the home region.
wait_for 100 grep -q HANGUP "$E2E_WORK/modem.log" || fail "the dial did not hang up"
# The hang-up's last pause, until the port closes and the dial is over.
wait_for 100 port_closed "$TARNIVEL_PID" "$device" || fail "the port stayed open after the hang-up"
(cd "$home" && exec setpriv --reuid=$user --regid=$user --clear-groups \
    env -i HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    LANG=en_US.UTF-8 "$root/usr/bin/tarnivel-open" tel:+1-212-555-0100 >"$E2E_WORK/open.log" 2>&1) ||
    fail "the installed tarnivel-open: $(cat "$E2E_WORK/open.log")"
grep -q 'offers 1 (212) 555-0100' "$E2E_WORK/open.log" || fail "tarnivel-open said: $(cat "$E2E_WORK/open.log")"
box=$(window_named 'Dial Number Manually    ') || fail "no Manual Dial box for the handed-over link"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Escape
[ "$(stat -c '%u %a' "$home/runtime/tarnivel")" = "$user 700" ] ||
    fail "the socket's folder is $(stat -c '%U %a' "$home/runtime/tarnivel")"
pass "the installed tarnivel-open hands a tel: link to the user's program through a private socket"

# Made the default handler with xdg-mime, the desktop entry takes the link
# from xdg-open, as from a browser.
mkdir -p "$home/.config"
chown "$user:$user" "$home/.config"
wait_window_gone 'Dial Number Manually    ' || fail "the box of the last hand-over stayed"
(cd "$home" && exec setpriv --reuid=$user --regid=$user --clear-groups \
    env -i HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$DISPLAY" LANG=en_US.UTF-8 \
    PATH="$root/usr/bin:/usr/bin:/bin" XDG_DATA_DIRS="$root/usr/share:/usr/share" \
    sh -c "xdg-mime default $app.Dial.desktop x-scheme-handler/tel &&
        test \"\$(xdg-mime query default x-scheme-handler/tel)\" = $app.Dial.desktop &&
        xdg-open tel:+12125550100" >"$E2E_WORK/xdg.log" 2>&1) ||
    fail "xdg-mime or xdg-open failed: $(cat "$E2E_WORK/xdg.log")"
box=$(window_named 'Dial Number Manually    ') || fail "xdg-open tel: brought up no Manual Dial box: $(cat "$E2E_WORK/xdg.log")"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Escape
pass "xdg-mime makes the desktop entry the tel: handler, and xdg-open tel: brings up Manual Dial"

# Installing the package claims no spreadsheet's files: beside an address
# book, CSV files have no default, and vCards stay the book's.
apps=$E2E_WORK/apps/applications
mkdir -p "$apps"
cp "$tree/usr/share/applications/$app.Dial.desktop" "$apps/"
printf '[Desktop Entry]\nType=Application\nName=Contacts\nExec=true %%f\nMimeType=text/vcard;text/x-vcard;\n' \
    >"$apps/org.example.Contacts.desktop"
update-desktop-database "$apps" || fail "update-desktop-database failed"
mime_default() {
    env -i HOME="$E2E_WORK/apps" XDG_CONFIG_HOME="$E2E_WORK/apps/config" XDG_DATA_HOME="$E2E_WORK/apps/none" \
        XDG_DATA_DIRS="$E2E_WORK/apps" PATH=/usr/bin:/bin xdg-mime query default "$1"
}
[ -z "$(mime_default text/csv)" ] || fail "the package makes $(mime_default text/csv) the default for CSV files"
[ "$(mime_default text/vcard)" = org.example.Contacts.desktop ] || fail "the vCard default is $(mime_default text/vcard)"
pass "the package claims no CSV files, and an address book stays the vCard default"

# A contacts file handed to the installed program: the dialing rules come from
# the module in the install's library folder, found relative to the program.
wait_window_gone 'Dial Number Manually    ' || fail "the box of the last hand-over stayed"
cp "$(dirname "$0")/../data/contacts/phone-21.vcf" "$home/contacts.vcf"
chown "$user:$user" "$home/contacts.vcf"
sed -i 's/^\[Tarnivel\]\r$/&\nHomeRegion=US\r/' "$data/TARNIVEL.INI"
(cd "$home" && exec setpriv --reuid=$user --regid=$user --clear-groups \
    env -i HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    LANG=en_US.UTF-8 "$root/usr/bin/tarnivel-open" "$home/contacts.vcf" >"$E2E_WORK/import.log" 2>&1) ||
    fail "the installed tarnivel-open: $(cat "$E2E_WORK/import.log")"
import=$(window_named 'Import Contacts') || fail "no import window"
xdotool windowactivate --sync "$import" 2>/dev/null || true
xdotool key --clearmodifiers alt+i
wait_window_gone 'Import Contacts' || fail "the import window stayed"
box=$(message_box 'Tarnivel Pro97' "$main" '' 50) || fail "no report box over the main window"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
grep -q '^Smith, Jane Anne (Cell) \{47\}1 (212) 555-0142'$'\r''$' "$data/TARNIVEL.DIR" ||
    fail "the import made no dialable entry: $(cat "$data/TARNIVEL.DIR")"
pass "the installed program loads its dialing rules from the install's library folder for an import"
