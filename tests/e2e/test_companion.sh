#!/usr/bin/env bash
# tarnivel-open's own boxes stand above a main window kept Always on Top, for
# each reason it refuses; a tel: link is a number whatever it holds, never a
# file to import; digits of other scripts are sent as the digits shown.
source "$(dirname "$0")/lib.sh"

start_display
folder=$(make_program_folder)
cp "$E2E_BUILD/tarnivel-open" "$folder/"
printf '[Tarnivel]\r\nAlwaysOnTop=-1\r\nHomeRegion=US\r\n' >"$folder/TARNIVEL.INI"
printf 'Corner Bakery%57s555-0123\r\n' '' >"$folder/TARNIVEL.DIR"
# A companion whose settings name no home region, in a locale that names none.
other=$E2E_WORK/other
mkdir -p "$other"
cp "$E2E_BUILD/tarnivel-open" "$E2E_BUILD/tarnivel-dialingrules.so" "$other/"
printf '[Tarnivel]\r\n' >"$other/TARNIVEL.INI"
# The folder a link's handler runs in, holding a contacts file a link may name.
cwd=$E2E_WORK/cwd
mkdir -p "$cwd"
cp "$(dirname "$0")/../data/contacts/phone-21.vcf" "$cwd/evil.vcf"
cp "$cwd/evil.vcf" "$cwd/tel:evil.vcf"

start_tarnivel "$folder"
main=$(window_named 'Tarnivel Pro97') || fail "no main window"
wait_for 50 is_above "$main" || fail "the main window is not Always on Top"

above_main() {
    [ "$(stacking_index "$1")" -gt "$(stacking_index "$main")" ]
}

# Runs tarnivel-open ($2) with the argument $3 in the link folder; its box
# must be readable above the main window; Enter closes it; it must fail and
# say $4.
refused_above() {
    local name=$1 companion=$2 argument=$3 said=$4 pid box
    (cd "$cwd" && exec env LC_ALL=C LANG=C "$companion" "$argument") >"$E2E_WORK/$name.log" 2>&1 &
    pid=$!
    box=$(window_of "$pid") || fail "$name: no box"
    wait_for 50 is_above "$box" || fail "$name: the box is not kept above other windows"
    wait_for 50 above_main "$box" ||
        fail "$name: the box is below the main window"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    if wait "$pid"; then fail "$name: the companion ended well"; fi
    grep -qF "$said" "$E2E_WORK/$name.log" || fail "$name: the companion said: $(cat "$E2E_WORK/$name.log")"
}

refused_above script "$folder/tarnivel-open" 'tel:javascript:alert(1)' \
    '"tel:javascript:alert(1)" is not a telephone number. Nothing was dialed.'
pass "a refused link's box stands above the Always on Top main window"
refused_above region "$other/tarnivel-open" 'tel:+1-212-555-0100' \
    "Tarnivel does not know your home region. Choose it in Dialing Rules in Tarnivel's window menu (Alt+Space), or add a line such as HomeRegion=US (your country's code) under [Tarnivel] in the settings file $other/TARNIVEL.INI."
pass "a missing home region's box stands above the Always on Top main window, and names the settings file"
refused_above file "$folder/tarnivel-open" 'tel:evil.vcf' \
    '"tel:evil.vcf" is not a telephone number. Nothing was dialed.'
xdotool search --onlyvisible --name '^Import Contacts$' >/dev/null 2>&1 && fail "a tel: link opened an import"
pass "a tel: link naming a contacts file in the handler's folder is a number, and nothing is imported"

# An extension in Arabic-Indic digits: shown and sent as ASCII digits, and taken.
(cd "$cwd" && exec "$folder/tarnivel-open" $'+1 212 555 0100 ext. \u0661\u0662\u0663') >"$E2E_WORK/digits.log" 2>&1 ||
    fail "the extension in Arabic-Indic digits was not taken: $(cat "$E2E_WORK/digits.log")"
grep -qF 'Tarnivel offers 1 (212) 555-0100,123 in its Manual Dial box.' "$E2E_WORK/digits.log" ||
    fail "the companion said: $(cat "$E2E_WORK/digits.log")"
box=$(window_named 'Dial Number Manually    ') || fail "no Manual Dial box"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Escape
wait_window_gone 'Dial Number Manually    ' || fail "Cancel did not close the box"
pass "an extension in Arabic-Indic digits is shown and handed over as 1 (212) 555-0100,123"
