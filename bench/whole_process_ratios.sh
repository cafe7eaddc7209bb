#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process ratios of the batch tool beside freesasa, run by hand, in one run and on the same
# inputs: 1tii tiled to over 100 000 atoms, and the four real entries of tests/data together.
#  1. ASA on one thread (probe 1.4 A, ProtOr radii, slices 0.25 A) against freesasa's
#     Shrake & Rupley at 100 points and its Lee & Richards at 27 slices (about 0.25 A);
#  2. bound + unbound areas against the bound areas alone, one thread;
#  3. the ASA-change contact criterion against the bound areas alone, one thread;
#  4. a full analysis (ASA, relative ASA, depth, protrusion, hydrophobicity, bound and unbound,
#     XML and tables) against the ASA alone, both on THREADS threads;
#  5. batch scaling: a full analysis of COPIES copies of the real entries on THREADS threads
#     against one, beside the machine's own ceiling: THREADS independent one-thread runs of the
#     same analysis started at once against one alone (memory, disk and the other users of the
#     machine slow them as they slow the threads);
#  6. peak memory per atom of the one-thread ASA and of the full analysis, and of freesasa.
# Every time is the median of RUNS hyperfine runs; the commands of one ratio run interleaved.
# Usage: bench/whole_process_ratios.sh [BUILD_DIR]   (a build configured with scripts/setup.sh --bench)
# Environment: RUNS (default 5), THREADS (default 16, at most the processors), COPIES (default 26).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
tool=$build/cli/zelkon-batch
tiler=$build/bench/bench_geometry
runs=${RUNS:-5}
threads=${THREADS:-16}
copies=${COPIES:-26}
(( threads > $(nproc) )) && threads=$(nproc)
for needed in hyperfine freesasa /usr/bin/time python3; do
    command -v "$needed" >/dev/null || { echo "needs $needed (scripts/setup.sh --bench installs it)" >&2; exit 2; }
done
[[ -x $tool ]] || { echo "no batch tool at $tool; build first" >&2; exit 2; }
[[ -x $tiler ]] || { echo "no $tiler; configure with scripts/setup.sh --bench" >&2; exit 2; }
config=/usr/share/freesasa/protor.config

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tiled" "$work/real" "$work/batch" "$work/out"
"$tiler" --write-tiled "$work/tiled/1tii_tiled.pdb"
for entry in 1ubq 1hpv 1a0q 1tii; do
    cp "$here/tests/data/$entry.pdb" "$work/real/$entry.pdb"
    for copy in $(seq "$copies"); do
        cp "$here/tests/data/$entry.pdb" "$work/batch/${entry}_$copy.pdb"
    done
done

atomsIn() { cat "$@" | grep -c '^ATOM'; }
echo "$(date -u '+%F %T') UTC, $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Medians of $runs runs; THREADS=$threads."

common="--quiet --output-dir $work/out --timestamp 202601010000"
structure="$tool structure $common --calc-asa --write-table"
full_analysis="--calc-asa --calc-rasa --calc-dpx --calc-cx --calc-hydro --analyze-bound --analyze-unbound"
full_analysis+=" --write-xml --write-table"
full="$tool structure $common $full_analysis"
halvik="$tool interaction $common --contact-criterion 3 --write-binding-state --write-table"
shrake="freesasa --shrake-rupley --resolution=100 --probe-radius=1.4 --config-file=$config --n-threads=1"
shrake+=" --output=$work/freesasa.txt"
lee="freesasa --lee-richards --resolution=27 --probe-radius=1.4 --config-file=$config --n-threads=1"
lee+=" --output=$work/freesasa.txt"

# time LABEL -n NAME COMMAND ...: hyperfine over the named commands, medians kept in LABEL.json.
time_commands() {
    local label=$1
    shift
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/$label.json" "$@" > /dev/null
}

for set in tiled real; do
    files=$(ls "$work/$set"/*.pdb | tr '\n' ' ')
    time_commands "$set-asa" -n asa "$structure --analyze-bound --jobs 1 $files" \
        -n shrake "$shrake $files" -n lee "$lee $files"
    time_commands "$set-modes" -n bound "$structure --analyze-bound --jobs 1 $files" \
        -n both "$structure --analyze-bound --analyze-unbound --jobs 1 $files" \
        -n halvik "$halvik --jobs 1 $files"
    time_commands "$set-full" -n asa "$structure --analyze-bound --jobs $threads $files" \
        -n full "$full --jobs $threads $files"
    /usr/bin/time -v $structure --analyze-bound --jobs 1 $files 2> "$work/$set-asa.mem"
    /usr/bin/time -v $full --jobs "$threads" $files 2> "$work/$set-full.mem"
    /usr/bin/time -v $shrake $files 2> "$work/$set-shrake.mem"
    atomsIn $files > "$work/$set.atoms"
done
batch=$(ls "$work/batch"/*.pdb | tr '\n' ' ')
time_commands batch -n one "$full --jobs 1 $batch" -n many "$full --jobs $threads $batch"
# Each independent run writes into a folder of its own.
alone="$tool structure --quiet --timestamp 202601010000 $full_analysis --jobs 1"
mkdir -p $(seq -f "$work/ceiling/%g" "$threads")
time_commands ceiling -n alone "$alone --output-dir $work/ceiling/1 $batch" \
    -n together "for copy in $(seq -s ' ' "$threads"); do $alone --output-dir $work/ceiling/\$copy $batch & done; wait"
echo "$(ls "$work/batch" | wc -l)" > "$work/batch.files"

python3 - "$work" "$threads" <<'EOF'
import json, re, sys
work, threads = sys.argv[1], int(sys.argv[2])

def medians(label):
    with open(f"{work}/{label}.json") as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}

def peak_bytes(label):
    text = open(f"{work}/{label}.mem").read()
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) * 1024

rows = []
def row(what, seconds, against, against_seconds, goal):
    rows.append((what, seconds, against, against_seconds, seconds / against_seconds, goal))

for name, label in (("tiled", "1tii tiled"), ("real", "4 real entries")):
    atoms = int(open(f"{work}/{name}.atoms").read())
    asa, modes, full = medians(f"{name}-asa"), medians(f"{name}-modes"), medians(f"{name}-full")
    print(f"\n{label}: {atoms} atoms")
    row("ASA, 1 thread", asa["asa"], "freesasa S&R 100", asa["shrake"], "<= 1")
    row("ASA, 1 thread", asa["asa"], "freesasa L&R 27", asa["lee"], "")
    row("bound + unbound, 1 thread", modes["both"], "bound", modes["bound"], "<= 1.3")
    row("ASA-change criterion, 1 thread", modes["halvik"], "bound", modes["bound"], "<= 1.3")
    row(f"full analysis, {threads} threads", full["full"], f"ASA, {threads} threads", full["asa"], "<= 2.5")
    print(f"  {'':34s} {'s':>8s}   {'against':24s} {'s':>8s} {'ratio':>7s}  goal")
    for what, seconds, against, against_seconds, ratio, goal in rows:
        print(f"  {what:34s} {seconds:8.3f}   {against:24s} {against_seconds:8.3f} {ratio:7.2f}  {goal}")
    rows.clear()
    if name == "real":
        print("  (the libraries' fixed memory, about 20 MB, dominates the per-atom figures of small inputs)")
    for memory, what in (("asa", "ASA, 1 thread"), ("full", f"full analysis, {threads} threads"),
                         ("shrake", "freesasa S&R 100")):
        print(f"  peak memory, {what:30s} {peak_bytes(f'{name}-{memory}') / atoms:8.0f} B/atom"
              + ("   goal < 1024" if memory != "shrake" else ""))

batch = medians("batch")
files = int(open(f"{work}/batch.files").read())
speedup = batch["one"] / batch["many"]
print(f"\nBatch scaling, full analysis of {files} real files: 1 thread {batch['one']:.2f} s, "
      f"{threads} threads {batch['many']:.2f} s, speed-up {speedup:.2f} (goal >= {0.7 * threads:.1f})")
ceiling = medians("ceiling")
slowdown = ceiling["together"] / ceiling["alone"]
print(f"Machine ceiling: {threads} one-thread runs at once {ceiling['together']:.2f} s, one alone "
      f"{ceiling['alone']:.2f} s ({slowdown:.2f} times as long), ceiling {threads / slowdown:.2f}")
EOF
