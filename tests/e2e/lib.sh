# Helpers for tests that drive the real program from the outside, as a person
# would: under Xvfb with a window manager (openbox unless a test names
# another), with xdotool for keys and clicks and xprop for what the window
# manager was told. Each test runs in a folder of its own with a display of its
# own.
set -euo pipefail

: "${E2E_BUILD:?E2E_BUILD names the build folder}"
for tool in Xvfb xdotool xprop xwininfo xmessage xset; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (scripts/install-deps test installs it)"
        exit 77
    fi
done

E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tarnivel-e2e.XXXXXX")
E2E_PIDS=()
E2E_GROUPS=() # process groups started with setsid, ended as a whole
export XDG_RUNTIME_DIR=$E2E_WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Settings that programs such as the window manager keep stay in the folder.
export XDG_CONFIG_HOME=$E2E_WORK/config XDG_CACHE_HOME=$E2E_WORK/cache
export XDG_DATA_HOME=$E2E_WORK/data NO_AT_BRIDGE=1
unset TARNIVEL_COM1 TARNIVEL_COM2 TARNIVEL_COM3 TARNIVEL_COM4 QT_QPA_PLATFORM

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${E2E_GROUPS[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${E2E_KEEP:-}" ] && echo "kept $E2E_WORK" || rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    # What was on the display, and what the program said.
    local id
    for id in $(xdotool search --name . 2>/dev/null); do
        echo "  window $id '$(xdotool getwindowname "$id" 2>/dev/null)' $(xwininfo -id "$id" 2>/dev/null | grep 'Map State')" >&2
    done
    cat "$E2E_WORK"/*/stdout.log >&2 2>/dev/null || true
    exit 1
}

pass() {
    echo "ok: $*"
}

# Starts a display and a window manager: openbox, or the one named by $1
# (xfwm4, which keeps its settings through a D-Bus session of its own).
start_display() {
    E2E_WM=${1:-openbox}
    local -a wm
    case "$E2E_WM" in
        openbox) wm=(openbox) ;;
        xfwm4) wm=(dbus-run-session -- xfwm4 --compositor=off --sm-client-disable) ;;
        *) echo "unknown window manager $E2E_WM" >&2; exit 2 ;;
    esac
    if ! command -v "${wm[0]}" >/dev/null || ! command -v "$E2E_WM" >/dev/null; then
        echo "SKIP: $E2E_WM is missing (scripts/install-deps test installs it)"
        exit 77
    fi
    exec 3>"$E2E_WORK/display"
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local _
    for _ in $(seq 300); do [ -s "$E2E_WORK/display" ] && break; sleep 0.1; done
    exec 3>&-
    [ -s "$E2E_WORK/display" ] || fail "Xvfb did not start: $(cat "$E2E_WORK/xvfb.log")"
    export DISPLAY=:$(head -n1 "$E2E_WORK/display")
    # The server may name its display a moment before a client can open it
    # on a loaded machine: a client that can is waited for.
    wait_for 100 xdpyinfo >/dev/null 2>&1 || fail "the display $DISPLAY cannot be opened: $(cat "$E2E_WORK/xvfb.log")"
    # A session of its own, so that its helpers (a D-Bus daemon, a settings
    # daemon) end with it. The window manager announces itself before it
    # manages windows, and a window shown while it starts up may be left
    # unmapped and unmanaged: once it has announced itself, wait until it has
    # framed and shown a first window of its own test's making. One that
    # ends at its start (it could not open the display) is started again.
    local attempt wm_pid
    for attempt in 1 2 3; do
        setsid "${wm[@]}" >"$E2E_WORK/wm.log" 2>&1 &
        wm_pid=$!
        E2E_GROUPS+=($wm_pid)
        wait_for 300 wm_announced_or_gone "$wm_pid" || true
        wm_announced && break
        echo "note: the window manager $E2E_WM ended at its start ($attempt): $(cat "$E2E_WORK/wm.log")" >&2
    done
    wm_announced ||
        fail "the window manager $E2E_WM did not start on $DISPLAY: $(cat "$E2E_WORK/wm.log")"
    xmessage -name probe probe >/dev/null 2>&1 &
    local probe=$! framed=no
    for _ in $(seq 300); do
        if frame_of "$(xdotool search --onlyvisible --name '^probe$' 2>/dev/null | head -n1)" >/dev/null; then
            framed=yes
            break
        fi
        sleep 0.1
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    # A probe left unframed on a busy machine is let go, as the tests' own
    # waits for their windows tell whether the window manager works.
    [ "$framed" = yes ] || echo "note: the window manager $E2E_WM framed no probe window in time" >&2
}

# A session bus of its own with the accessibility bus on it, as a desktop
# starts them for a screen reader; the program's toolkit looks for the latter
# on the former, and answers on it as when a screen reader runs. Started as a
# group, so that the buses and the registry that the launcher starts end with
# the test. Skips the test where at-spi2-core or python3-pyatspi is missing.
start_accessibility_bus() {
    local launcher=/usr/libexec/at-spi-bus-launcher
    if [ ! -x "$launcher" ] || ! command -v dbus-run-session >/dev/null ||
        ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
        echo "SKIP: at-spi2-core or python3-pyatspi is missing (scripts/install-deps test installs them)"
        exit 77
    fi
    setsid dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1.tmp" && mv "$1.tmp" "$1" &&
        exec "$2" --launch-immediately' sh "$E2E_WORK/session-bus" "$launcher" >"$E2E_WORK/a11y.log" 2>&1 &
    E2E_GROUPS+=($!)
    wait_for 100 test -s "$E2E_WORK/session-bus" || fail "no session bus: $(cat "$E2E_WORK/a11y.log")"
    DBUS_SESSION_BUS_ADDRESS=$(cat "$E2E_WORK/session-bus")
    export DBUS_SESSION_BUS_ADDRESS
    wait_for 100 a11y_bus_up || fail "the accessibility bus did not start: $(cat "$E2E_WORK/a11y.log")"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}

# Whether the window manager has announced itself, or its process $1 ended.
wm_announced_or_gone() {
    wm_announced || ! kill -0 "$1" 2>/dev/null
}

wm_announced() {
    case "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" in
        *'window id'*) return 0 ;;
        *) return 1 ;;
    esac
}

# The window manager's frame around client window $1 (fails while it has none).
frame_of() {
    [ -n "$1" ] || return 1
    local parent
    parent=$(xwininfo -children -id "$1" 2>/dev/null | awk '/Parent window id/ {print $4}')
    [ -n "$parent" ] && [ $((parent)) -ne $(($(xwininfo -root | awk '/Window id/ {print $4}'))) ] &&
        echo "$parent"
}

# A folder holding a copy of the program, where it keeps its files.
make_program_folder() {
    local folder=$E2E_WORK/${1:-program}
    mkdir -p "$folder"
    cp "$E2E_BUILD/tarnivel" "$E2E_BUILD/TARNIVEL.HLP" "$E2E_BUILD/tarnivel-dialingrules.so" \
        "$E2E_BUILD/tarnivel-books.so" "$folder/"
    echo "$folder"
}

# Starts the program in a folder; its pid goes to TARNIVEL_PID.
start_tarnivel() {
    local folder=$1
    (cd "$folder" && exec ./tarnivel >"$folder/stdout.log" 2>&1) &
    TARNIVEL_PID=$!
    E2E_PIDS+=($TARNIVEL_PID)
}

# The first visible window that xdotool finds with the search arguments after
# $1, waiting up to $1 tenths of a second for it.
first_window() {
    local tenths=$1 _ id
    shift
    for _ in $(seq "$tenths"); do
        id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# The visible window whose title is exactly $1, waiting up to 30 s for it.
window_named() {
    first_window 300 --name "^$1\$"
}

# The first visible window of process $1, waiting up to 10 s for it.
window_of() {
    first_window 100 --pid "$1"
}

# A message box of the program: a visible window titled $1 other than window
# $2 and not of size $3 (as WIDTHxHEIGHT; either may be empty), waiting up to
# $4 tenths of a second (300 unless told) for it. The program's boxes share
# the main window's title, so the main window is left out by its id, or by
# its size where its id is not known yet.
message_box() {
    local title=$1 other=${2:-} size=${3:-} tenths=${4:-300} _ id
    for _ in $(seq "$tenths"); do
        for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
            [ -n "$other" ] && [ $((id)) -eq $((other)) ] && continue
            [ -n "$size" ] && [ "$(geometry_of "$id" | cut -d' ' -f2)" = "$size" ] && continue
            echo "$id"
            return 0
        done
        sleep 0.1
    done
    return 1
}

# Answers message box $1 with Enter, and waits until it has closed.
answer() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    wait_for 50 bash -c "! xwininfo -id $1 2>/dev/null | grep -q IsViewable" || fail "message $1 did not close"
}

# Waits until no visible window has the title $1.
wait_window_gone() {
    local _
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

is_above() {
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE
}

# Where window $1 stands in the window manager's stacking order (higher is on top).
stacking_index() {
    local list index=0 id
    list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    for id in $list; do
        if [ $((id)) -eq $(($1)) ]; then echo "$index"; return; fi
        index=$((index + 1))
    done
    echo -1
}

geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2} END {print x","y" "w"x"h}'
}

# Clicks at a point given in pixels of the window's client area.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}

# Waits until a command succeeds, up to $1 tenths of a second.
wait_for() {
    local tenths=$1 _
    shift
    for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
    return 1
}

process_gone() {
    ! kill -0 "$1" 2>/dev/null
}

# Saves a picture of window $1 with its frame to file $2.
screenshot() {
    local geometry extents x y w h l r t b
    geometry=$(geometry_of "$1")
    x=${geometry%%,*}; y=${geometry#*,}; y=${y%% *}
    w=${geometry##* }; h=${w#*x}; w=${w%x*}
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r l r t b <<<"${extents:-0 0 0 0}"
    import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$2"
}

# The title of window $1, and whether it is $2.
title_of() {
    xprop -id "$1" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//'
}
title_is() {
    [ "$(title_of "$1")" = "$2" ]
}

# The X bell's volume in percent, and whether it is $1.
bell_percent() {
    xset q | awk '/bell percent/ {print $3}'
}
bell_is() {
    [ "$(bell_percent)" = "$1" ]
}

# The window manager's _NET_WM_STATE for window $1, as words (ABOVE HIDDEN ...),
# and whether it holds the word $2.
wm_state() {
    xprop -id "$1" _NET_WM_STATE | sed 's/^[^=]*=\{0,1\}//; s/_NET_WM_STATE_//g; s/,//g; s/not found\.//'
}
has_state() {
    wm_state "$1" | grep -qw "$2"
}

# Whether window $1 is the window manager's active window.
is_active() {
    local active
    active=$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')
    [ -n "$active" ] && [ $((active)) -eq $(($1)) ]
}

client_height() {
    xwininfo -id "$1" | awk '/Height:/ {print $2}'
}

# What a person sees of window $1, in one line: whether it is on screen, the
# height of its client area, and its _NET_WM_STATE words, blank-separated and
# enclosed in blanks (" IsViewable 286 ABOVE FOCUSED ").
window_facts() {
    echo " $(xwininfo -id "$1" | awk '/Map State/ {m=$3} /Height:/ {h=$2} END {print m, h}') $(wm_state "$1") " |
        tr -s ' '
}

# Window $1 on screen at height $2 (the program's own roll-up is 1 pixel
# high), neither iconified nor shaded by the window manager, and topmost when
# $3 is "on", not topmost when it is "off" (either when it is empty).
shown_as() {
    local facts
    facts=$(window_facts "$1")
    [[ $facts == " IsViewable $2 "* && $facts != *" HIDDEN "* && $facts != *" SHADED "* ]] || return 1
    case "${3:-}" in
        on) [[ $facts == *" ABOVE "* ]] ;;
        off) [[ $facts != *" ABOVE "* ]] ;;
    esac
}

# A point on the title bar of window $1, in screen pixels.
title_bar_point() {
    local geometry x y top
    geometry=$(geometry_of "$1")
    x=${geometry%%,*}; y=${geometry#*,}; y=${y%% *}
    top=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g' | awk '{print $3}')
    echo "$((x + 60)) $((y - ${top:-20} / 2))"
}

# Whether a popup menu of the program is open (a window of its own that the
# window manager does not frame).
popup_open() {
    local id
    for id in $(xdotool search --onlyvisible --classname '^tarnivel$' 2>/dev/null); do
        xwininfo -id "$id" -all 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}

# Waiting for what the program does rather than for a time.

popup_closed() {
    ! popup_open
}

# Whether process $1 holds device $2 open (a path such as /dev/pts/3, which
# reads "/dev/pts/3 (deleted)" once the device has gone). The program holds
# its port open from the start of a dial to the end of the hang-up's last
# pause, so the port closed after a dial has reached the modem is that
# dial's end.
port_open() {
    local fd target
    if [ ! -r "/proc/$1/fd" ] && kill -0 "$1" 2>/dev/null; then
        fail "the open files of process $1 cannot be read"
    fi
    for fd in /proc/"$1"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        if [ "$target" = "$2" ] || [ "$target" = "$2 (deleted)" ]; then return 0; fi
    done
    return 1
}
port_closed() {
    ! port_open "$1" "$2"
}

# Whether the program is idle, asked through the Options button of its main
# window $1: the click opens the Options menu only while no dial is under way
# (during one it is answered busy) and no modal window blocks the main window,
# and the program handles it after every event that came before. Waits up to
# $2 tenths of a second (50 unless told) for the menu, and closes it again.
options_menu_opens() {
    click_in "$1" 115 15
    wait_for "${2:-50}" popup_open || return 1
    xdotool key Escape
    wait_for 50 popup_closed || fail "the Options menu did not close"
}

# Debian's Radicale on a free port of 127.0.0.1, its books in the test's
# folder, one user ($1, password $2) in a plain htpasswd file; over TLS when
# $3 and $4 name a certificate and its key. Prints the server's address.
start_radicale() {
    local user=$1 password=$2 cert=${3:-} key=${4:-} port name dir scheme=http
    /usr/bin/python3 -c "import radicale" 2>/dev/null ||
        { echo "SKIP: radicale is missing (scripts/install-deps test installs it)"; exit 77; }
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    name=radicale-$port
    dir=$E2E_WORK/$name
    mkdir -p "$dir/collections"
    printf '%s:%s\n' "$user" "$password" >"$dir/users"
    {
        printf '[server]\nhosts = 127.0.0.1:%s\n' "$port"
        if [ -n "$cert" ]; then
            printf 'ssl = True\ncertificate = %s\nkey = %s\n' "$cert" "$key"
            scheme=https
        fi
        printf '[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = plain\n' "$dir/users"
        printf '[storage]\nfilesystem_folder = %s\n' "$dir/collections"
        printf '[rights]\ntype = owner_only\n[logging]\nlevel = warning\n'
    } >"$dir/config"
    /usr/bin/python3 -m radicale --config "$dir/config" >"$dir/log" 2>&1 &
    E2E_PIDS+=($!)
    local url=$scheme://127.0.0.1:$port
    wait_for 100 curl -s -o /dev/null ${cert:+--cacert "$E2E_WORK/ca.pem"} "$url/" ||
        fail "radicale did not start: $(cat "$dir/log")"
    echo "$url"
}

# A certificate authority of the test's own and a certificate it signed for
# 127.0.0.1: ca.pem, server.pem and server.key in the test's folder.
make_test_ca() {
    (
        cd "$E2E_WORK"
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tarnivel test CA" \
            -keyout ca.key -out ca.pem 2>/dev/null
        openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key \
            -out server.csr 2>/dev/null
        printf 'subjectAltName = IP:127.0.0.1\nbasicConstraints = CA:FALSE\n' >server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
            -extfile server.ext -out server.pem 2>/dev/null
    ) || fail "the test's certificates could not be made"
}

# CardDAV requests as another client of the server makes them: an address
# book made (dav_book URL NAME), a card put or deleted (dav_put URL FILE,
# dav_delete URL). The user and password are $DAV_USER and $DAV_PASSWORD.
dav() {
    curl -s -f -u "$DAV_USER:$DAV_PASSWORD" ${DAV_CA:+--cacert "$DAV_CA"} "$@"
}
dav_book() {
    dav -X MKCOL -H 'Content-Type: application/xml' --data-binary @- "$1" <<XML >/dev/null
<?xml version="1.0" encoding="utf-8"?>
<D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:set><D:prop>
<D:resourcetype><D:collection/><C:addressbook/></D:resourcetype>
<D:displayname>$2</D:displayname></D:prop></D:set></D:mkcol>
XML
}
dav_put() {
    dav -X PUT -H 'Content-Type: text/vcard; charset=utf-8' --data-binary "@$2" "$1" >/dev/null
}
dav_delete() {
    dav -X DELETE "$1" >/dev/null
}

# A real secret service on the session bus: gnome-keyring-daemon with its
# login keyring in the test's folder, unlocked. Needs a session bus
# (start_accessibility_bus starts one).
start_keyring() {
    command -v gnome-keyring-daemon >/dev/null ||
        { echo "SKIP: gnome-keyring is missing (scripts/install-deps test installs it)"; exit 77; }
    printf 'test keyring password' | setsid gnome-keyring-daemon --foreground --unlock \
        --components=secrets >"$E2E_WORK/keyring.log" 2>&1 &
    E2E_GROUPS+=($!)
    wait_for 100 keyring_up || fail "the secret service did not start: $(cat "$E2E_WORK/keyring.log")"
}
keyring_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
