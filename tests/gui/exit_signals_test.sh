#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SIGTERM and SIGINT close the window as File > Exit does: it ends with status 0 and saves both
# settings files in its working directory.
#   exit_signals_test.sh WINDOW
set -eu
window=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for signal in TERM INT; do
    folder="$root/$signal"
    mkdir -p "$folder"
    (cd "$folder" && exec env QT_QPA_PLATFORM=offscreen "$window") > "$folder/log" 2>&1 &
    pid=$!
    # Wait until the window catches both signals (bits 2 and 15 of SigCgt): before that a
    # signal would end it with the default action.
    tries=0
    while :; do
        mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null || echo 0)
        [ $(( 0x$mask & 0x4002 )) -eq $(( 0x4002 )) ] && break
        tries=$((tries + 1))
        [ $tries -lt 600 ] || fail "the window did not start within 60 s: $(cat "$folder/log")"
        sleep 0.1
    done
    kill -s "$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status: $(cat "$folder/log")"
    for settings in qor_program_settings.set vex_program_settings.set; do
        [ -s "$folder/$settings" ] || fail "SIG$signal: $settings not saved"
    done
    ls -a "$folder" | grep -q '\.tmp-' && fail "SIG$signal: temporary file left: $(ls -a "$folder")"
done
echo "exit signals: 2 passed, 0 failed"
