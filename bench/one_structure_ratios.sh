#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One huge structure on the whole machine, beside freesasa, run by hand, in one run:
#  1. scaling of one structure, whole process: the ASA of 1tii tiled to 1 000 000 atoms (PDB) and
#     to 4 500 000 atoms (mmCIF, chain ids of up to four characters) on THREADS threads against
#     one thread, beside the machine's own ceiling: THREADS one-thread ASA runs of the 100 000-atom
#     tiling started at once against one alone (memory, disk and the other users of the machine
#     slow them as they slow the threads); freesasa's Shrake & Rupley at 100 points on the same
#     1 000 000 atoms on THREADS threads beside it;
#  2. peak memory per atom of the ASA and of the full analysis (ASA, relative ASA, depth,
#     protrusion, hydrophobicity, bound and unbound, XML, tables and CSV) on THREADS threads, of
#     both structures, and of freesasa;
#  3. one core: the ASA on one thread (probe 1.4 A, ProtOr radii, slices 0.25 A) against freesasa
#     S&R 100 on one thread, on the 103 911-atom tiling and on the four real entries of tests/data,
#     and the fixed cost of a process of each (one atom); both tools pinned to the same processor
#     (the last this script may use), as the processors of a shared machine differ in speed, and
#     at least 10 runs of each (ONE_CORE_RUNS);
#  4. Stop: the full analysis of the 1 000 000 atoms on THREADS threads stopped (SIGINT, the same
#     request as the window's Stop) at shares of its time from reading to writing, and the time
#     until the process has ended (bench/stop_latency.py).
# Every time is the median of RUNS hyperfine runs; hyperfine runs the commands of one ratio one
# after the other.
# Usage: bench/one_structure_ratios.sh [BUILD_DIR]   (a build configured with scripts/setup.sh --bench)
# Environment: RUNS (default 3), THREADS (default: the processors), BIG_ATOMS (default 4500000).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
tool=$build/cli/zelkon-batch
tiler=$build/bench/bench_geometry
runs=${RUNS:-3}
threads=${THREADS:-$(nproc)}
big_atoms=${BIG_ATOMS:-4500000}
(( threads > $(nproc) )) && threads=$(nproc)
for needed in hyperfine freesasa /usr/bin/time /usr/bin/python3; do
    command -v "$needed" >/dev/null || { echo "needs $needed (scripts/setup.sh --bench installs it)" >&2; exit 2; }
done
[[ -x $tool ]] || { echo "no batch tool at $tool; build first" >&2; exit 2; }
[[ -x $tiler ]] || { echo "no $tiler; configure with scripts/setup.sh --bench" >&2; exit 2; }
config=/usr/share/freesasa/protor.config

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/real" "$work/out"
"$tiler" --write-tiled "$work/tiled.pdb"
"$tiler" --write-tiled "$work/million.pdb" 1000000
"$tiler" --write-tiled "$work/big.cif" "$big_atoms"
for entry in 1ubq 1hpv 1a0q 1tii; do
    cp "$here/tests/data/$entry.pdb" "$work/real/$entry.pdb"
done
real=$(ls "$work/real"/*.pdb | tr '\n' ' ')

echo "$(date -u '+%F %T') UTC, $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Medians of $runs runs; THREADS=$threads."

common="--quiet --output-dir $work/out --timestamp 202601010000"
asa="$tool structure $common --calc-asa --write-table --analyze-bound"
full="$tool structure $common --calc-asa --calc-rasa --calc-dpx --calc-cx --calc-hydro --analyze-bound"
full+=" --analyze-unbound --write-xml --write-table --write-csv"
shrake="freesasa --shrake-rupley --resolution=100 --probe-radius=1.4 --config-file=$config"
shrake+=" --output=$work/freesasa.txt"

# time LABEL WARMUP -n NAME COMMAND ...: hyperfine over the named commands, medians in LABEL.json.
time_commands() {
    local label=$1 warmup=$2
    shift 2
    hyperfine --style none --warmup "$warmup" --runs "$runs" --export-json "$work/$label.json" "$@" > /dev/null
}
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }

time_commands million 1 -n one "$asa --jobs 1 $work/million.pdb" -n all "$asa --jobs $threads $work/million.pdb" \
    -n shrake "$shrake --n-threads=$threads $work/million.pdb"
time_commands big 0 -n one "$asa --jobs 1 $work/big.cif" -n all "$asa --jobs $threads $work/big.cif"
# Each run of the ceiling writes into a folder of its own.
alone="$tool structure --quiet --timestamp 202601010000 --calc-asa --write-table --analyze-bound --jobs 1"
mkdir -p $(seq -f "$work/ceiling/%g" "$threads")
time_commands ceiling 1 -n alone "$alone --output-dir $work/ceiling/1 $work/tiled.pdb" \
    -n together "for copy in $(seq -s ' ' "$threads"); do $alone --output-dir $work/ceiling/\$copy $work/tiled.pdb & done; wait"
# One core: both tools on the same processor, more runs, as the times are short.
core=$(/usr/bin/python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
pin="taskset -c $core"
echo "$core" > "$work/core"
one_core_runs=${ONE_CORE_RUNS:-$(( runs > 10 ? runs : 10 ))}
time_one_core() { local saved=$runs; runs=$one_core_runs; time_commands "$@"; runs=$saved; }
time_one_core tiled 1 -n asa "$pin $asa --jobs 1 $work/tiled.pdb" -n shrake "$pin $shrake --n-threads=1 $work/tiled.pdb"
time_one_core real 2 -n asa "$pin $asa --jobs 1 $real" -n shrake "$pin $shrake --n-threads=1 $real"
# The fixed cost of a process: one atom, read, computed and written.
grep -m1 '^ATOM' "$work/real/1ubq.pdb" > "$work/one.pdb"
time_one_core start 3 -n asa "$pin $asa --jobs 1 $work/one.pdb" -n shrake "$pin $shrake --n-threads=1 $work/one.pdb"
{
    echo "million asa $(peak $asa --jobs "$threads" "$work/million.pdb")"
    echo "million full $(peak $full --jobs "$threads" "$work/million.pdb")"
    echo "million shrake $(peak $shrake --n-threads="$threads" "$work/million.pdb")"
    echo "big asa $(peak $asa --jobs "$threads" "$work/big.cif")"
    echo "big full $(peak $full --jobs "$threads" "$work/big.cif")"
} > "$work/peaks"
/usr/bin/python3 "$here/bench/stop_latency.py" "$runs" $full --jobs "$threads" "$work/million.pdb" > "$work/stop"
echo "$(grep -c '^ATOM' "$work/million.pdb") $(grep -c '^ATOM' "$work/big.cif") $(grep -c '^ATOM' "$work/tiled.pdb")" \
    > "$work/atoms"

/usr/bin/python3 - "$work" "$threads" <<'EOF'
import json, sys
work, threads = sys.argv[1], int(sys.argv[2])

def medians(label):
    with open(f"{work}/{label}.json") as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}

million_atoms, big_atoms, tiled_atoms = map(int, open(f"{work}/atoms").read().split())
peaks = {}
for line in open(f"{work}/peaks"):
    structure, what, kbytes = line.split()
    peaks[structure, what] = int(kbytes) * 1024
ceiling = medians("ceiling")
ceiling_speedup = threads * ceiling["alone"] / ceiling["together"]
print(f"\nThe machine's ceiling: {threads} one-thread runs at once take {ceiling['together'] / ceiling['alone']:.2f}"
      f" times as long as one alone: {ceiling_speedup:.2f}x on {threads} threads")

print(f"\n1. One structure on {threads} threads (ASA, whole process)   goal: >= 0.8 x the ceiling")
print(f"  {'':32s} {'1 thread':>9s} {str(threads) + ' threads':>11s} {'speed-up':>9s} {'of ceiling':>11s}")
for label, name in (("million", f"1tii tiled, {million_atoms} atoms, PDB"), ("big", f"1tii tiled, {big_atoms} atoms, mmCIF")):
    m = medians(label)
    speedup = m["one"] / m["all"]
    print(f"  {name:32s} {m['one']:8.2f}s {m['all']:10.2f}s {speedup:8.2f}x {speedup / ceiling_speedup:10.2f}")
m = medians("million")
print(f"  freesasa S&R 100, {threads} threads, same {million_atoms} atoms: {m['shrake']:.2f} s"
      f" ({m['shrake'] / m['all']:.1f} x Zelkon's time)")

print(f"\n2. Peak memory on {threads} threads   goal: < 400 B/atom (ASA), < 600 (full); the mmCIF entry within 4 GB")
for structure, atoms in (("million", million_atoms), ("big", big_atoms)):
    for what in ("asa", "full", "shrake"):
        if (structure, what) in peaks:
            peak = peaks[structure, what]
            print(f"  {structure:8s} {what:7s} {peak / 2**20:8.0f} MiB {peak / atoms:7.0f} B/atom")

core = open(f"{work}/core").read().strip()
print(f"\n3. One core (processor {core}, both tools): ASA on 1 thread against freesasa S&R 100 on 1 thread"
      "   goal: <= 0.7 (tiled), <= 0.9 (real)")
for label, name in (("tiled", f"1tii tiled, {tiled_atoms} atoms"), ("real", "4 real entries"),
                    ("start", "one atom (a process's fixed cost)")):
    m = medians(label)
    print(f"  {name:32s} {m['asa']:7.3f}s against {m['shrake']:7.3f}s: {m['asa'] / m['shrake']:.2f}")

print(f"\n4. Stop during the full analysis of {million_atoms} atoms on {threads} threads   goal: the run ends within 1 s")
print(open(f"{work}/stop").read(), end="")
EOF
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
