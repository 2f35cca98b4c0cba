#!/usr/bin/env bash
# Dialing through a mobile phone, with a stand-in for BlueZ on a system bus of
# the test's own (python3-dbusmock's bluez5 template: an adapter and one
# paired phone) and the phone simulator at the far end of each link that the
# stand-in hands over: the phone chosen from COM1's menu by the keyboard, a
# directory entry and a Manual Dial number dialed, a busy number reported,
# Hangup Modem, and an Abort while the phone holds back its answer; then
# the same phone held by a stand-in for the audio server's telephony service;
# then the Hands-Free role held by the audio server, whose telephony service
# takes the phone once BlueZ has connected it, and held by an audio server
# without one. The stand-in for BlueZ plays bluetoothd's external profiles
# (tests/support/dbusmock_bluez.py): it keeps its own copy of each link it
# hands over, so the phone simulator logs LINK CLOSED only once the program
# has shut the link down.
source "$(dirname "$0")/lib.sh"

python=/usr/bin/python3
if ! command -v dbus-daemon >/dev/null || ! "$python" -c 'import dbus, dbusmock' 2>/dev/null; then
    echo "SKIP: dbus-daemon or python3-dbusmock is missing (scripts/install-deps test installs them)"
    exit 77
fi
# What the program shows (a message's text, the status panel) is read over
# the accessibility bus, as a screen reader reads it.
tree=("$python" "$(dirname "$0")/atspi_tree.py")

phone=AA:BB:CC:DD:EE:FF
simulator=$E2E_BUILD/tarnivel-phonesim
[ -x "$simulator" ] || fail "$simulator is not built"

start_display
start_accessibility_bus

# The bus's socket goes to a short folder: a socket's path has room for about
# a hundred bytes, and the build folder may be deep.
bus_dir=$(mktemp -d /tmp/tnv-bus.XXXXXX)
trap 'e2e_cleanup; rm -rf "$bus_dir"' EXIT
cat >"$E2E_WORK/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:dir=$bus_dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$E2E_WORK/bus.conf" --nofork --print-address >"$E2E_WORK/bus-address" 2>"$E2E_WORK/bus.log" &
E2E_PIDS+=($!)
wait_for 100 test -s "$E2E_WORK/bus-address" || fail "the system bus did not start: $(cat "$E2E_WORK/bus.log")"
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$E2E_WORK/bus-address")
export DBUS_SYSTEM_BUS_ADDRESS

support=$(cd "$(dirname "$0")/../support" && pwd)
bluez_events=$E2E_WORK/bluez-events.log
# The stand-in for BlueZ, in a process group of its own, so that the phone
# simulators it starts end with it; $1 holds its template's parameters as a
# Python dict. The adapter and the paired phone are added.
start_bluez() {
    setsid "$python" -m dbusmock --template bluez5 --system >>"$E2E_WORK/bluez.log" 2>&1 &
    bluez_group=$!
    E2E_GROUPS+=("$bluez_group")
    wait_for 150 bluez_up || fail "the BlueZ stand-in did not start: $(cat "$E2E_WORK/bluez.log")"
    "$python" - "$phone" "$support/dbusmock_bluez.py" "$bluez_events" "$1" <<'EOF' || fail "the BlueZ stand-in was not set up: $(cat "$E2E_WORK/bluez.log")"
import ast, sys, dbus
address, template, events, parameters = sys.argv[1:5]
bus = dbus.SystemBus()
root = bus.get_object('org.bluez', '/')
parameters = dict(ast.literal_eval(parameters), log=events)
dbus.Interface(root, 'org.freedesktop.DBus.Mock').AddTemplate(template, parameters)
mock = dbus.Interface(root, 'org.bluez.Mock')
mock.AddAdapter('hci0', 'desk')
mock.AddDevice('hci0', address, 'Pixel 8')
mock.PairDevice('hci0', address, 5898764)
EOF
}
stop_bluez() {
    kill -- "-$bluez_group" 2>/dev/null || true
    wait_for 150 bluez_down || fail "the BlueZ stand-in did not stop"
}
bluez_up() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.bluez 2>/dev/null | grep -q 'boolean true'
}
bluez_down() {
    ! bluez_up
}
start_bluez '{}'

folder=$(make_program_folder)
printf '[Tarnivel]\r\nDialWaitSecs=0\r\nHomeRegion=US\r\n' >"$folder/TARNIVEL.INI"
printf '%-45s%25s%s\r\n' 'City Desk' '' '(212) 555-0150' >"$folder/TARNIVEL.DIR"
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"

# The next link's simulator: its log is $1, its options the rest.
next_link() {
    local log=$E2E_WORK/$1 IFS=,
    shift
    dbus-send --system --print-reply --dest=org.bluez / org.bluez.Mock.SetPhone \
        "array:string:$simulator,--fd,{fd},--log,$log${*:+,$*}" >/dev/null ||
        fail "the BlueZ stand-in took no phone"
}
# The lines the simulator of log $1 received, one a line.
received() {
    sed -n 's/^[0-9.]* RX //p' "$E2E_WORK/$1"
}
link_closed() {
    grep -q 'LINK CLOSED' "$E2E_WORK/$1" 2>/dev/null
}
setup=(AT+BRSF=4 'AT+CIND=?' 'AT+CIND?' AT+CMER=3,0,0,1)
# Whether the lines that log $1 received are exactly the rest of the arguments.
received_is() {
    local log=$1
    shift
    [ "$(received "$log")" = "$(printf '%s\n' "$@")" ]
}
# Whether the program shows a text that matches pattern $1 (in a control
# whose description is $2, when given), waiting up to 20 s for it.
shows() {
    "${tree[@]}" "$TARNIVEL_PID" text "$@" >/dev/null
}
options_item() {
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    click_in "$main" 115 15
    wait_for 50 popup_open || fail "the Options menu did not open"
    xdotool key "$1"
}
dial_entry() {
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    click_in "$main" 60 45
    xdotool key Return
}
# Whether the program is idle, with no message open, waiting for it.
idle() {
    wait_for 30 options_menu_opens "$main" 10
}

# The phone chosen for COM1 from its menu, by the keyboard.
options_item s
settings=$(window_named 'Tarnivel Pro97 Settings    ') || fail "the settings dialog did not open"
click_in "$settings" 60 33    # the focus to COM1
xdotool mousemove 0 0         # away from where the menu opens
xdotool key --clearmodifiers shift+F10
wait_for 50 popup_open || fail "Shift+F10 on COM1 opened no menu"
# The port menu ends with the paired phones and then the standard device,
# after whatever serial devices the machine has.
xdotool key Up Up Return
ini_names_phone() {
    tr -d '\r' <"$folder/TARNIVEL.INI" | grep -qx "COM1=bluetooth:$phone" &&
        tr -d '\r' <"$folder/TARNIVEL.INI" | grep -qx '\[Ports\]'
}
wait_for 50 ini_names_phone || fail "the phone was not written for COM1: $(od -c "$folder/TARNIVEL.INI")"
xdotool key --clearmodifiers alt+o
wait_window_gone 'Tarnivel Pro97 Settings    ' || fail "OK did not close the settings dialog"
ini_names_phone || fail "OK dropped the phone from the settings: $(od -c "$folder/TARNIVEL.INI")"
pass "Pixel 8 (phone), chosen from COM1's menu by the keyboard, is COM1=bluetooth:$phone in [Ports]"

# A directory entry dialed: set-up, the number in its international form,
# and the link let go once the phone has said OK.
next_link entry.log
dial_entry
wait_for 150 link_closed entry.log || fail "the link of the entry's dial was not let go: $(cat "$E2E_WORK/entry.log" 2>&1)"
received_is entry.log "${setup[@]}" 'ATD+12125550150;' || fail "the phone received: $(received entry.log)"
idle || fail "the program did not come back after the dial (a message box?)"
shows '(212) 555-0150' Status || fail "the status does not show the number after the dial"
pass "the entry's dial reached the phone as ATD+12125550150; after the set-up, and the link was let go"

# Manual Dial.
next_link manual.log
options_item m
box=$(window_named 'Dial Number Manually    ') || fail "the Manual Dial box did not open"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 '(212) 555-0177'
xdotool key Return
wait_for 150 link_closed manual.log || fail "the link of the manual dial was not let go: $(cat "$E2E_WORK/manual.log" 2>&1)"
received_is manual.log "${setup[@]}" 'ATD+12125550177;' || fail "the phone received: $(received manual.log)"
idle || fail "the program did not come back after the manual dial"
shows 'End manual dialing' Status || fail "the status does not end the manual dial"
pass "a Manual Dial number reached the phone as ATD+12125550177;"

# Without a home region a link's number in international form still goes to
# the phone, which dials it as it is.
cp "$E2E_BUILD/tarnivel-open" "$folder/"
cp "$folder/TARNIVEL.INI" "$E2E_WORK/with-region.ini"
sed -i '/^HomeRegion=/d' "$folder/TARNIVEL.INI"
next_link link.log
"$folder/tarnivel-open" 'tel:+1-212-555-0100' >"$E2E_WORK/link-open.log" 2>&1 ||
    fail "the link was not taken without a home region: $(cat "$E2E_WORK/link-open.log")"
box=$(window_named 'Dial Number Manually    ') || fail "the link's Manual Dial box did not open"
xdotool windowactivate --sync "$box" 2>/dev/null || true
wait_for 30 is_active "$box" || fail "switching to it did not turn the user to the link's box"
xdotool key Return
wait_for 150 link_closed link.log || fail "the link's dial was not let go: $(cat "$E2E_WORK/link.log" 2>&1)"
received_is link.log "${setup[@]}" 'ATD+12125550100;' || fail "the phone received: $(received link.log)"
idle || fail "the program did not come back after the link's dial"
cp "$E2E_WORK/with-region.ini" "$folder/TARNIVEL.INI"
pass "without a home region, tel:+1-212-555-0100 reached the phone as ATD+12125550100;"

# A busy number is reported, and the link let go.
next_link busy.log --busy
dial_entry
box=$(message_box 'Tarnivel Pro97' "$main") || fail "no message for the busy number: $(cat "$E2E_WORK/busy.log" 2>&1)"
shows '*The number is busy.*' || fail "the message for the busy number does not say so"
answer "$box"
wait_for 100 link_closed busy.log || fail "the link of the busy dial was not let go"
received_is busy.log "${setup[@]}" 'ATD+12125550150;' || fail "the phone received: $(received busy.log)"
idle || fail "the program did not come back after the busy number"
pass "a busy number says \"The number is busy.\""

# Hangup Modem ends the phone's call.
next_link hangup.log
options_item h
wait_for 150 link_closed hangup.log || fail "the link of Hangup Modem was not let go: $(cat "$E2E_WORK/hangup.log" 2>&1)"
received_is hangup.log "${setup[@]}" 'AT+CHUP' || fail "the phone received: $(received hangup.log)"
idle || fail "the program did not come back after Hangup Modem"
shows 'Select directory entry' Status || fail "the status does not ask for an entry after Hangup Modem"
pass "Hangup Modem sends AT+CHUP after the set-up"

# An Abort while the phone holds back its answer to the dial ends the call.
next_link abort.log --slow-dial 5000
dial_entry
wait_for 150 grep -qs ' RX ATD' "$E2E_WORK/abort.log" || fail "the dial did not reach the phone: $(cat "$E2E_WORK/abort.log" 2>&1)"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key Escape            # Abort
wait_for 150 link_closed abort.log || fail "the link of the aborted dial was not let go: $(cat "$E2E_WORK/abort.log")"
received_is abort.log "${setup[@]}" 'ATD+12125550150;' 'AT+CHUP' || fail "the phone received: $(received abort.log)"
idle || fail "the program did not come back after the Abort"
[ -z "$(xdotool search --onlyvisible --name '^Tarnivel Pro97$' | grep -vx "$((main))")" ] ||
    fail "the Abort showed a message"
pass "an Abort during the dial sends AT+CHUP, and the link is let go"

# Where the audio server's telephony service holds the phone (it holds the
# Hands-Free role then), the call goes through it: its gateway's Dial for the
# entry, its HangupAll for Hangup Modem, and no link is asked of BlueZ.
# The audio server's telephony service, at first without a gateway.
start_audio_server() {
    setsid "$python" -m dbusmock -m org.pipewire.Telephony /org/pipewire/Telephony org.ofono.Manager \
        >>"$E2E_WORK/audioserver.log" 2>&1 &
    audio_server_group=$!
    E2E_GROUPS+=("$audio_server_group")
    wait_for 150 audio_server_up || fail "the audio server's stand-in did not start: $(cat "$E2E_WORK/audioserver.log")"
}
stop_audio_server() {
    kill -- "-$audio_server_group" 2>/dev/null || true
    wait_for 150 audio_server_down || fail "the audio server's stand-in did not stop"
}
audio_server_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.pipewire.Telephony 2>/dev/null | grep -q 'boolean true'
}
audio_server_down() {
    ! audio_server_up
}
start_audio_server
template=$support/dbusmock_telephony.py
"$python" - "$phone" "$template" "$E2E_WORK/gateway.log" <<'EOF' || fail "the audio server's stand-in was not set up: $(cat "$E2E_WORK/audioserver.log")"
import sys, dbus
address, template, log = sys.argv[1:4]
server = dbus.SessionBus().get_object('org.pipewire.Telephony', '/org/pipewire/Telephony')
dbus.Interface(server, 'org.freedesktop.DBus.Mock').AddTemplate(template, {
    'kind': 'audio-server', 'path': '/org/pipewire/Telephony/ag1', 'address': address, 'log': log})
EOF
next_link service.log
dial_entry
wait_for 150 grep -qsx 'Dial +12125550150' "$E2E_WORK/gateway.log" || fail "the audio server was not asked to dial: $(cat "$E2E_WORK/gateway.log" 2>&1)"
idle || fail "the program did not come back after the dial through the audio server"
shows '(212) 555-0150' Status || fail "the status does not show the number after the dial"
options_item h
wait_for 150 grep -qsx 'HangupAll' "$E2E_WORK/gateway.log" || fail "Hangup Modem did not reach the audio server: $(cat "$E2E_WORK/gateway.log")"
idle || fail "the program did not come back after Hangup Modem through the audio server"
shows 'Select directory entry' Status || fail "the status does not ask for an entry after Hangup Modem"
[ "$(cat "$E2E_WORK/gateway.log")" = "$(printf 'Dial +12125550150\nHangupAll')" ] ||
    fail "the audio server was asked: $(cat "$E2E_WORK/gateway.log")"
[ ! -e "$E2E_WORK/service.log" ] || fail "a link was asked of BlueZ although the audio server holds the phone"
pass "with the audio server holding the phone, the entry is dialed by its Dial (+12125550150) and Hangup Modem is its HangupAll"

# The audio server holds the Hands-Free role (BlueZ refuses ours: "UUID
# already registered"), and its telephony service takes the phone only once
# BlueZ has connected the phone for it: the program connects the phone's
# gateway all the same, finds the service's gateway after it, and dials
# through it.
stop_audio_server
stop_bluez
start_audio_server
start_bluez "{'held_by_audio_server': True, 'audio_server_telephony': True, 'telephony_log': '$E2E_WORK/held.log'}"
next_link held-link.log
dial_entry
wait_for 150 grep -qsx 'Dial +12125550150' "$E2E_WORK/held.log" || fail "the audio server was not asked to dial once it held the phone: $(cat "$E2E_WORK/held.log" "$bluez_events" 2>&1)"
idle || fail "the program did not come back after the dial through the audio server"
grep -qx 'connect-for-audio-server' "$bluez_events" || fail "the phone was not connected for the audio server: $(cat "$bluez_events")"
[ ! -e "$E2E_WORK/held-link.log" ] || fail "a link was handed to the program although the audio server holds the role"
pass "with the Hands-Free role held by the audio server, the phone is connected for it and the entry is dialed through its telephony service"

# The same role held by an audio server without a telephony service: the
# program says that the role is taken, and what to do.
stop_audio_server
stop_bluez
start_bluez "{'held_by_audio_server': True}"
dial_entry
box=$(message_box 'Tarnivel Pro97' "$main") || fail "no message for the Hands-Free role held elsewhere: $(cat "$bluez_events")"
shows '*has taken the Hands-Free role*' || fail "the message does not say that the role is taken"
answer "$box"
idle || fail "the program did not come back after the message"
pass "with the Hands-Free role held by an audio server without a telephony service, the message says that the role is taken"
