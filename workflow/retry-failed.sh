#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the batch tool once more over the entries in OUTDIR/failed.fls, with the run's stamp and
# layout, and leaves in failed.fls those that fail again.
#   workflow/retry-failed.sh CONFIG OUTDIR [more zelkon-batch options]
# ZELKON_BATCH names the batch tool (default: zelkon-batch from PATH).
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 CONFIG OUTDIR [zelkon-batch options]" >&2; exit 2; }
config=$1
outdir=$2
shift 2
batch=${ZELKON_BATCH:-zelkon-batch}
failed=$outdir/failed.fls
[ -f "$failed" ] || { echo "retry-failed: $failed not found" >&2; exit 2; }
[ -f "$outdir/timestamp" ] || { echo "retry-failed: $outdir/timestamp not found: not a workflow's output" >&2; exit 2; }
if [ ! -s "$failed" ]; then
    echo "retry-failed: $failed is empty: nothing to retry" >&2
    exit 0
fi
# The layout the workflow recorded; outputs from before it was recorded used the earlier rule.
layout=divided-legacy
[ -f "$outdir/layout" ] && layout=$(cat "$outdir/layout")
command=structure
grep -q '^[[:space:]]*contact_criterion' "$config" && command=interaction
mkdir -p "$outdir/status"
stamp=$(date +%Y%m%d%H%M%S)
status=0
"$batch" "$command" --config "$config" --list "$failed" --output-dir "$outdir" \
    --timestamp-file "$outdir/timestamp" --output-layout "$layout" \
    --status-file "$outdir/status/retry-$stamp.tsv" --failed-list "$failed.new" "$@" || status=$?
# The manifest takes the retry's outcome (done or failed again) and failed.fls follows it.
if [ "$status" -le 1 ] && [ -f "$outdir/manifest.tsv" ]; then
    python=/usr/bin/python3
    [ -x "$python" ] || python=python3
    "$python" "$(dirname "${BASH_SOURCE[0]}")/manifest.py" update "$outdir" "$outdir/status/retry-$stamp.tsv" ||
        status=2
    rm -f "$failed.new"
elif [ "$status" -le 1 ]; then
    mv "$failed.new" "$failed"
fi
exit "$status"
