#!/usr/bin/env bash
# A screen reader reaches every popup of the program over the accessibility
# bus (AT-SPI), walking the tree down from the program's application node
# while the popup is on screen: the Options popup, a port button's menu in the
# settings dialog (opened by a right-click, and by the action the port button
# offers a screen reader), and the window menu. Each menu is found with its
# items' names, and leaves the tree when it closes.
source "$(dirname "$0")/lib.sh"

tree=(/usr/bin/python3 "$(dirname "$0")/atspi_tree.py")

start_display
start_accessibility_bus

folder=$(make_program_folder)
printf '[Tarnivel]\r\nDialWaitSecs=0\r\n' >"$folder/TARNIVEL.INI"
printf 'Corner Bakery%57s555-0123\r\n' '' >"$folder/TARNIVEL.DIR"
# One device with a stable name, so that the port menu's items are known.
byid=$E2E_WORK/by-id
mkdir -p "$byid"
ln -s /dev/null "$byid/usb-Test_Modem_0001-if00"
export TARNIVEL_SERIAL_BY_ID=$byid
start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"

reader() {
    "${tree[@]}" "$TARNIVEL_PID" "$@"
}

click_in "$main" 115 15       # the Options button
wait_for 30 popup_open || fail "the Options popup did not open"
reader menu Options 'Minimize on Use' 'Always on Top' 'Hot Caption' 'Settings Change...' \
    'Directory Entries...' 'Manual Dial...' 'Hangup Modem...' 'About...' ||
    fail "a screen reader does not reach the Options popup"
xdotool key Escape
reader no-menu || fail "the Options popup stayed in the tree after it closed"
pass "the Options popup, with its items, while it is open"

click_in "$main" 115 15
wait_for 30 popup_open || fail "the Options popup did not open"
xdotool key s                 # Settings Change...
settings=$(window_named 'Tarnivel Pro97 Settings    ') || fail "the settings dialog did not open"
click_in "$settings" 60 53 3  # a right-click on COM2
reader menu COM2 "$byid/usb-Test_Modem_0001-if00" 'Standard device (/dev/ttyS1)' ||
    fail "a screen reader does not reach the port button's menu"
xdotool key Escape
reader no-menu || fail "the port button's menu stayed in the tree after it closed"
pass "a port button's menu, opened by a right-click"

# The port button tells a screen reader that it has a menu by the action
# that opens it, and the action does.
reader action 'radio button' COM3 ShowMenu || fail "COM3 offers no ShowMenu action"
reader menu COM3 "$byid/usb-Test_Modem_0001-if00" 'Standard device (/dev/ttyS2)' ||
    fail "the ShowMenu action of COM3 opened no menu the screen reader reaches"
xdotool key Escape
reader no-menu || fail "the port button's menu stayed in the tree after it closed"
xdotool key Escape            # closes the settings dialog
wait_window_gone 'Tarnivel Pro97 Settings    ' || fail "the settings dialog did not close"
pass "a port button's menu, opened by its ShowMenu action"

xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers shift+F10 # the window menu
wait_for 30 popup_open || fail "Shift+F10 opened no window menu"
reader menu Window Restore Minimize 'About...' || fail "a screen reader does not reach the window menu"
xdotool key Escape
reader no-menu || fail "the window menu stayed in the tree after it closed"
pass "the window menu"
