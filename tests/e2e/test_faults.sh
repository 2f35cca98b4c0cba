#!/usr/bin/env bash
# A modem that streams noise for a minute, then vanishes in the middle of the
# dial: the program's memory stays flat, it does not spin when the port is
# gone, Abort still ends the dial, and the next dial works.
source "$(dirname "$0")/lib.sh"
noise_seconds=${E2E_NOISE_SECONDS:-60}

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start_display
folder=$(make_program_folder)
printf '[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=100\r\nPause4=100\r\n' >"$folder/TARNIVEL.INI"
printf 'Ann%70s555-0101\r\n' '' >"$folder/TARNIVEL.DIR"
export TARNIVEL_COM1=$E2E_WORK/com1
"$E2E_BUILD/tarnivel-modemsim" --link "$TARNIVEL_COM1" --log "$E2E_WORK/modem.log" \
    --never-answer --noise 50000 >/dev/null &
simulator=$!
E2E_PIDS+=($simulator)
wait_for 50 test -e "$TARNIVEL_COM1" || fail "the modem simulator did not start"
device=$(readlink -f "$TARNIVEL_COM1")

start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "the main window did not show"
click_in "$main" 60 45        # Ann
xdotool key Return
wait_for 50 grep -q 'DIAL 555-0101' "$E2E_WORK/modem.log" || fail "the dial did not start"

# The noise itself is what is tested: the program takes it for these spans
# of time, and there is no event to wait for in their place.
sleep 10
early=$(rss_kb "$TARNIVEL_PID")
sleep $((noise_seconds - 10))
late=$(rss_kb "$TARNIVEL_PID")
# grep -c reads all of ldd's output: with grep -q, ldd could die of SIGPIPE
# after the match and, under pipefail, turn the answer into "no".
if ldd "$folder/tarnivel" | grep -c libasan >/dev/null; then
    # AddressSanitizer holds freed memory in quarantine (up to 256 MB), so the
    # resident size grows with every allocation; the plain build's run checks it.
    pass "memory not judged under AddressSanitizer ($early kB, then $late kB)"
else
    [ $((late - early)) -lt 2048 ] || fail "memory grew from $early kB to $late kB under noise"
    pass "memory stays flat under $noise_seconds s of noise ($early kB, then $late kB)"
fi

kill "$simulator"
wait "$simulator" 2>/dev/null || true
# The program closes its end of a port whose far end has gone.
wait_for 50 port_closed "$TARNIVEL_PID" "$device" || fail "the program kept the vanished port open"
# The processor time taken over a span of time, with the dial still waiting
# for an answer, is what is measured: the span cannot be an event.
before=$(cpu_ticks "$TARNIVEL_PID")
sleep 2
after=$(cpu_ticks "$TARNIVEL_PID")
[ $((after - before)) -lt 20 ] || fail "the program spins with its port gone: $((after - before)) ticks in 2 s"
pass "no spinning once the port is gone"

xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key Escape            # Abort
"$E2E_BUILD/tarnivel-modemsim" --link "$TARNIVEL_COM1" --log "$E2E_WORK/modem2.log" >/dev/null &
E2E_PIDS+=($!)
wait_for 50 test -e "$TARNIVEL_COM1" || fail "the modem simulator did not start again"
# The aborted dial still hangs up, with its pauses; until it is over the
# Options button is answered busy.
wait_for 10 options_menu_opens "$main" 20 || fail "Abort did not end the dial"
xdotool key Return
wait_for 100 grep -q HANGUP "$E2E_WORK/modem2.log" || fail "the next dial did not run: $(cat "$E2E_WORK/modem2.log")"
pass "Abort ended the dial, and the next dial runs"
