#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# "zelkon RESULT.xml" shows the document and adds it to Recent Results, which the window keeps
# in its preferences file.
#   open_results_test.sh WINDOW DOCUMENT
set -eu
window=$1
document=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$root/work" "$root/config"
cp "$document" "$root/work/shown_202612181200_bound.xml"
(cd "$root/work" && exec env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$root/config" \
    "$window" "$root/work/shown_202612181200_bound.xml") > "$root/log" 2>&1 &
pid=$!
# Recent Results reach the preferences file as the document is shown.
tries=0
until grep -q "shown_202612181200_bound.xml" "$root/config/zelkon/zelkon.conf" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "the window ended: $(cat "$root/log")"
    tries=$((tries + 1))
    [ $tries -lt 600 ] || fail "not in Recent Results within 60 s: $(cat "$root/log")"
    sleep 0.1
done
# Then it closes on SIGTERM as on File > Exit, once it catches the signal.
until [ $(( 0x$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status") & 0x4000 )) -ne 0 ]; do sleep 0.1; done
kill -s TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$root/log")"
echo "open results: 1 passed, 0 failed"
