#!/usr/bin/env bash
# Start-up as a person meets it on a real display:
# - told to end (SIGTERM) while the first-run message is up, the program ends
#   there: no further window, no help, no settings file;
# - any argument, the toolkit's own options included, draws the two
#   command-line messages and changes nothing else: the window shows on the
#   same display, in the same place, looking exactly the same;
# - a session manager that never answers is given up, and the window shows.
source "$(dirname "$0")/lib.sh"

# The program's message boxes share the main window's title; during start-up
# the main window is not shown yet, so every window of that title is one.
next_message() {
    window_named 'Tarnivel Pro97'
}
client_list() {
    xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,//g'
}

start_display
xdotool mousemove 0 0

# Told to end while the first-run message is up.
folder=$(make_program_folder first)
printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR" # no directory messages
before=$(client_list)
xprop -root -spy _NET_CLIENT_LIST >"$E2E_WORK/clients.log" 2>/dev/null &
spy=$!
E2E_PIDS+=($spy)
wait_for 50 test -s "$E2E_WORK/clients.log" || fail "the window manager's client list could not be watched"
start_tarnivel "$folder"
box=$(next_message) || fail "the first-run message did not show"
kill -TERM "$TARNIVEL_PID"
wait_for 50 process_gone "$TARNIVEL_PID" || fail "SIGTERM during the first-run message did not end the program"
# The window manager lets the message go once the program has gone, after
# any window the program asked for before it: the watch has seen them all
# when it reports a list without the message.
last_list_lacks_box() {
    local id
    for id in $(tail -n1 "$E2E_WORK/clients.log" | sed 's/.*# //; s/,/ /g' | tr ' ' '\n' | grep '^0x'); do
        [ $((id)) -ne $((box)) ] || return 1
    done
}
wait_for 50 last_list_lacks_box || fail "the message stayed in the window manager's list: $(tail -n1 "$E2E_WORK/clients.log")"
kill "$spy" 2>/dev/null || true
[ ! -e "$folder/TARNIVEL.INI" ] || fail "the settings file was written: $(od -c "$folder/TARNIVEL.INI")"
shown=$(sed 's/.*# //; s/,/ /g' "$E2E_WORK/clients.log" | tr ' ' '\n' | grep -v '^$' | sort -u)
for id in $shown; do
    case " $before " in *" $id "*) continue ;; esac
    [ $((id)) -eq $((box)) ] || fail "a window other than the message showed: $id"
done
pass "SIGTERM during the first-run message: no help, no settings file, no other window"

# Any argument: two messages, and nothing else changes.
folder=$(make_program_folder args)
printf '[Tarnivel]\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\nBob%70s555-0102\r\n' '' '' >"$folder/TARNIVEL.DIR"
printf 'QWidget { background: red; color: yellow }\n' >"$E2E_WORK/red.qss"
settings=$(od -An -c "$folder/TARNIVEL.INI")

# Starts the program with the given arguments, answers the messages, and
# leaves the main window's id in main and the number of messages in messages.
start_with() {
    (cd "$folder" && exec ./tarnivel "$@" >"$folder/stdout.log" 2>&1) &
    TARNIVEL_PID=$!
    E2E_PIDS+=($TARNIVEL_PID)
    messages=0
    if [ $# -gt 0 ]; then
        for n in 1 2; do
            box=$(next_message) || fail "message $n did not show for: $*"
            answer "$box"
            messages=$((messages + 1))
        done
    fi
    main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show for: $*"
    # The window shows once start-up is over: a third message would still be
    # on screen beside it.
    [ "$(xdotool search --onlyvisible --name '^Tarnivel Pro97$' | wc -l)" -eq 1 ] ||
        fail "more than the main window shows for: $*"
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    wait_for 30 is_active "$main" || fail "the main window did not become active for: $*"
}
# A picture of the main window in file $1 once the window is drawn as active:
# two pictures in a row that are the same.
settled_picture() {
    local _
    import -window "$main" "$1"
    for _ in $(seq 30); do
        mv "$1" "$1.before"
        import -window "$main" "$1"
        [ "$(compare -metric AE "$1.before" "$1" null: 2>&1 || true)" = 0 ] && return 0
    done
    return 1
}
stop_program() {
    click_in "$main" 185 15 # Exit
    wait_for 50 process_gone "$TARNIVEL_PID" || fail "Exit did not end the program for: $*"
    xdotool mousemove 0 0
}

start_with
geometry=$(geometry_of "$main")
settled_picture "$E2E_WORK/plain.png" || fail "the window did not settle on one picture"
stop_program

check_arguments() {
    start_with "$@"
    [ "$messages" -eq 2 ] || fail "$messages messages for: $*"
    [ "$(xprop -id "$main" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//')" = 'Tarnivel Pro97' ] ||
        fail "the title changed for: $*"
    [ "$(geometry_of "$main")" = "$geometry" ] ||
        fail "the window moved or changed size for $*: $geometry -> $(geometry_of "$main")"
    settled_picture "$E2E_WORK/args.png" || fail "the window did not settle on one picture for: $*"
    differing=$(compare -metric AE "$E2E_WORK/plain.png" "$E2E_WORK/args.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || {
        cp "$E2E_WORK/args.png" "$E2E_WORK/differs.png"
        fail "the window looks different ($differing pixels) for: $*"
    }
    stop_program "$@"
    [ "$(od -An -c "$folder/TARNIVEL.INI")" = "$settings" ] || fail "the settings file changed for: $*"
    pass "two messages, nothing else changed: $*"
}

check_arguments -reverse
check_arguments -style windows
check_arguments -platform offscreen
check_arguments -display :99
check_arguments -geometry 300x100+0+0
check_arguments -qwindowgeometry 300x100+0+0
check_arguments -qwindowtitle Other
check_arguments -title Other
check_arguments -name other
check_arguments -stylesheet "$E2E_WORK/red.qss"
check_arguments -session 1234567890
check_arguments /x
check_arguments ''

# A session manager that takes the connection and never answers: the program
# gives up on it after its wait and shows its window, outside the session.
command -v python3 >/dev/null || { echo "SKIP: python3 is missing"; exit 0; }
silent=$E2E_WORK/silent-manager
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(4)
open(sys.argv[1] + ".ready", "w").close()
held = []
while True:
    c, _ = s.accept()
    held.append(c)  # read nothing, answer nothing
' "$silent" &
E2E_PIDS+=($!)
wait_for 50 test -e "$silent.ready" || fail "the silent session manager did not start"
folder=$(make_program_folder silent)
printf '[Tarnivel]\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"
SESSION_MANAGER="local/$(hostname):$silent" start_tarnivel "$folder"
started=$SECONDS
for _ in $(seq 150); do
    xdotool search --onlyvisible --pid "$TARNIVEL_PID" --name '^Tarnivel Pro97$' >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool search --onlyvisible --pid "$TARNIVEL_PID" --name '^Tarnivel Pro97$' >/dev/null 2>&1 ||
    fail "with a silent session manager the window did not show in $((SECONDS - started)) s"
kill -0 "$TARNIVEL_PID" || fail "the program ended"
pass "a session manager that never answers is given up: the window shows"
