#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the interface summary adds to an interaction run, run by hand: the same run with and
# without --write-interfaces (XML, table and CSV tables of the interfaces), for each contact
# criterion, on one thread and on THREADS, on
#   - 1tii tiled onto a lattice of 19 copies 4 A apart (103 911 atoms), each copy's seven chains
#     with ids of their own (133 chains; 62 ids, so ids come back every 62 chains), and
#   - real complexes of 2 to 7 chains: 1hpv (2), 1lcd (protein and two DNA strands, 3),
#     7cfn (receptor, G protein and nanobody, 5), 1tii (7).
# Every time is the median of RUNS hyperfine runs; the two commands of a ratio run interleaved.
# Usage: bench/interfaces_cost.sh [BUILD_DIR]    Environment: RUNS (default 5), THREADS (default
# all processors), CRITERIA (default "1 3 4"), REFERENCE (another build folder: its two runs are
# interleaved with these and shown on a row of their own, for figures before and after a change).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
tool=$build/cli/zelkon-batch
runs=${RUNS:-5}
threads=${THREADS:-$(nproc)}
for needed in hyperfine /usr/bin/python3; do
    command -v "$needed" >/dev/null || { echo "needs $needed (apt-get install hyperfine)" >&2; exit 2; }
done
[[ -x $tool ]] || { echo "no batch tool at $tool; build first" >&2; exit 2; }
criteria=${CRITERIA:-1 3 4}
reference=${REFERENCE:+$REFERENCE/cli/zelkon-batch}
[[ -z $reference || -x $reference ]] || { echo "no batch tool at $reference" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
/usr/bin/python3 - "$here/tests/data/1tii.pdb" "$work/1tii_tiled.pdb" <<'EOF'
import sys
records = []
for line in open(sys.argv[1]):
    if line.startswith("END"):
        break
    if line.startswith("ATOM") and len(line.rstrip("\n")) >= 54:
        records.append(line.rstrip("\n"))
low = [min(float(r[30 + 8 * a:38 + 8 * a]) for r in records) for a in range(3)]
high = [max(float(r[30 + 8 * a:38 + 8 * a]) for r in records) for a in range(3)]
copies = (100000 + len(records) - 1) // len(records)
per_axis = 1
while per_axis ** 3 < copies:
    per_axis += 1
ids = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
chains = sorted(set(r[21] for r in records), key=lambda c: [r[21] for r in records].index(c))
with open(sys.argv[2], "w") as out:
    for copy in range(copies):
        cell = [copy % per_axis, copy // per_axis % per_axis, copy // per_axis // per_axis]
        for r in records:
            line = r
            for a in range(3):
                value = float(r[30 + 8 * a:38 + 8 * a]) + cell[a] * (high[a] - low[a] + 4.0)
                line = line[:30 + 8 * a] + "%8.3f" % value + line[38 + 8 * a:]
            chain = ids[(copy * len(chains) + chains.index(r[21])) % len(ids)]
            out.write(line[:21] + chain + line[22:] + "\n")
    out.write("END\n")
EOF
gunzip -c "$here/tests/data/7cfn.pdb.gz" > "$work/7cfn.pdb"
real="$here/tests/data/1hpv.pdb $here/tests/data/1lcd.pdb $work/7cfn.pdb $here/tests/data/1tii.pdb"

echo "$(date -u '+%F %T') UTC, $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Medians of $runs runs: wall-clock seconds without and with --write-interfaces and their ratio;"
echo "then the mean processor time (user + system) of each and its ratio, and the load average after them."
# The wall-clock median of one command, and its mean processor time, from hyperfine's record.
median() { /usr/bin/python3 -c "import json,sys; print('%.3f' % json.load(open(sys.argv[1]))['results'][int(sys.argv[2])]['median'])" "$@"; }
cpu() { /usr/bin/python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][int(sys.argv[2])]; print('%.3f' % (r['user'] + r['system']))" "$@"; }
# One row: the build's name, then the wall and processor figures of records first and first + 1.
row() {
    local without with cpuWithout cpuWith
    without=$(median "$work/t.json" "$2")
    with=$(median "$work/t.json" $(($2 + 1)))
    cpuWithout=$(cpu "$work/t.json" "$2")
    cpuWith=$(cpu "$work/t.json" $(($2 + 1)))
    printf '%-9s %-8s %-9s %5s %8s %8s %6.2f %8s %8s %6.2f %6s\n' "$1" "$set" "$criterion" "$jobs" "$without" "$with" \
        "$(/usr/bin/python3 -c "print($with / $without)")" "$cpuWithout" "$cpuWith" \
        "$(/usr/bin/python3 -c "print($cpuWith / $cpuWithout)")" "$(cut -d' ' -f1 /proc/loadavg)"
}
printf '%-9s %-8s %-9s %5s %8s %8s %6s %8s %8s %6s %6s\n' build inputs criterion jobs without with ratio cpu_wo cpu_with \
    ratio load
for set in tiled real; do
    files=$([[ $set == tiled ]] && echo "$work/1tii_tiled.pdb" || echo "$real")
    for criterion in $criteria; do
        for jobs in 1 "$threads"; do
            options="interaction --quiet --output-dir $work/out --timestamp 202601010000 --jobs $jobs"
            options+=" --contact-criterion $criterion --write-binding-state --write-xml --write-table --write-csv"
            commands=(-n without "$tool $options $files" -n with "$tool $options --write-interfaces $files")
            if [[ -n $reference ]]; then
                commands+=(-n reference_without "$reference $options $files")
                commands+=(-n reference_with "$reference $options --write-interfaces $files")
            fi
            hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/t.json" "${commands[@]}" > /dev/null
            row this 0
            [[ -z $reference ]] || row reference 2
        done
    done
done
