#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process timings of the batch tool, run by hand:
#  1. ASA only (probe 1.4 A, slice 0.25 A) against freesasa's Lee & Richards at a matched slice
#     thickness, over the same list of real entries, on one thread and on all threads;
#  2. the throughput of a full structure analysis (ASA, relative ASA, depth, protrusion,
#     hydrophobicity, bound and unbound, XML and tables) in structures per second;
#  3. the peak memory of both batch runs on all threads.
# Usage: bench/batch_whole_process.sh [BUILD_DIR]   (a RelWithDebInfo or Release build)
# Environment: COPIES (copies of each entry, default 13: 52 files), RUNS (hyperfine runs, default 5),
# WRITERS=1 (also times the full analysis with the CSV tables and the B-factor structure files,
# side by side with the plain one, and prints what they add).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
tool=$build/cli/zelkon-batch
copies=${COPIES:-13}
runs=${RUNS:-5}
threads=$(nproc)
for needed in hyperfine freesasa /usr/bin/time python3; do
    command -v "$needed" >/dev/null || { echo "needs $needed" >&2; exit 2; }
done
[[ -x $tool ]] || { echo "no batch tool at $tool; build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out"
# Real entries from a 600-atom monomer to a 5,500-atom seven-chain complex, each copied under
# distinct names so that every file gives its own results.
for copy in $(seq "$copies"); do
    for entry in 1ubq 1hpv 1a0q 1tii; do
        cp "$here/tests/data/$entry.pdb" "$work/in/${entry}_$copy.pdb"
    done
done
ls "$work"/in/*.pdb > "$work/all.fls"
files=$(wc -l < "$work/all.fls")
atoms=$(cat "$work"/in/*.pdb | grep -c '^ATOM')
echo "Inputs: $files files, $atoms ATOM records; $threads hardware threads"

# freesasa slices each atom into a number of slices across its expanded diameter 2(r + p); with
# the ProtOr radii (mean about 1.8 A) and p = 1.4 A, 26 slices are 0.25 A thick.
freesasa_slices=26
asa_options="structure --calc-asa --analyze-bound --write-table --z-slice 0.25 --r-solvent 1.4 --quiet"
asa_options+=" --output-dir $work/out --timestamp 202601010000 --list $work/all.fls"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/asa.json" \
    -n "zelkon-batch ASA, 1 thread" "$tool $asa_options --jobs 1" \
    -n "freesasa L&R, 1 thread" \
    "freesasa --lee-richards --resolution=$freesasa_slices --probe-radius=1.4 --radii=protor --n-threads=1 --format=res --output=$work/freesasa.txt $work/in/*.pdb" \
    -n "zelkon-batch ASA, $threads threads" "$tool $asa_options --jobs $threads" \
    -n "freesasa L&R, $threads threads" \
    "freesasa --lee-richards --resolution=$freesasa_slices --probe-radius=1.4 --radii=protor --n-threads=$threads --format=res --output=$work/freesasa.txt $work/in/*.pdb"

full_options="structure --calc-asa --calc-rasa --calc-dpx --calc-cx --calc-hydro --analyze-bound --analyze-unbound"
full_options+=" --write-xml --write-table --quiet --output-dir $work/out --timestamp 202601010000 --list $work/all.fls"
full_commands=(-n "full analysis, 1 thread" "$tool $full_options --jobs 1"
    -n "full analysis, $threads threads" "$tool $full_options --jobs $threads")
if [[ ${WRITERS:-0} == 1 ]]; then
    writer_options="$full_options --write-csv --write-structure"
    full_commands+=(-n "full + CSV and structure files, 1 thread" "$tool $writer_options --jobs 1"
        -n "full + CSV and structure files, $threads threads" "$tool $writer_options --jobs $threads")
fi
hyperfine --warmup 1 --runs "$runs" --export-json "$work/full.json" "${full_commands[@]}"

/usr/bin/time -v "$tool" $asa_options --jobs "$threads" 2> "$work/asa.time"
/usr/bin/time -v "$tool" $full_options --jobs "$threads" 2> "$work/full.time"

python3 - "$work" "$files" <<'EOF'
import json, re, sys
work, files = sys.argv[1], int(sys.argv[2])
def medians(name):
    with open(f"{work}/{name}.json") as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}
asa, full = medians("asa"), medians("full")
print("\nMedians (s):")
for name, seconds in list(asa.items()) + list(full.items()):
    print(f"  {name:40s} {seconds:8.3f}")
names = list(asa)
print("\nzelkon-batch / freesasa (time ratio, below 1 is faster):")
print(f"  1 thread:    {asa[names[0]] / asa[names[1]]:.2f}")
print(f"  all threads: {asa[names[2]] / asa[names[3]]:.2f}")
print("\nFull analysis throughput (structures per second):")
for name, seconds in full.items():
    print(f"  {name:40s} {files / seconds:8.2f}")
if len(full) == 4:
    plain, writers = list(full.values())[:2], list(full.values())[2:]
    print("\nCSV and structure files on top of the full analysis (time ratio):")
    print(f"  1 thread:    {writers[0] / plain[0]:.3f}")
    print(f"  all threads: {writers[1] / plain[1]:.3f}")
for label in ("asa", "full"):
    text = open(f"{work}/{label}.time").read()
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    print(f"Peak memory, {label} run on all threads: {peak / 1024:.0f} MiB")
EOF
