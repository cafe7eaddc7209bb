#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Throughput of one archive run three ways on this machine, over N entries (default 10 000) made
# by linking gzipped copies of the test entries under distinct predicted-model names: one batch
# process, the sbatch array template and the Snakemake Slurm profile on the single-node Slurm of
# scripts/slurm-local.sh (as root); then the database: collect, its size per 1 000 entries, and
# a second collect after 100 entries were recomputed.
#   bench/archive_throughput.sh [BUILD_DIR]     N=..., CPUS=... (default 6), WORK=... (default /tmp)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$here/build}")
batch=$build/cli/zelkon-batch
entries=${N:-10000}
cpus=${CPUS:-6}
work=$(mktemp -d "${WORK:-/tmp}/zelkon-throughput-XXXXXX")
export ZELKON_DATA_DIR=$here/data
chmod 0711 "$work"
trap 'bash "$here/scripts/slurm-local.sh" stop "$work/slurm" > /dev/null 2>&1 || true; rm -rf "$work"' EXIT

mkdir -p "$work/src" "$work/in"
for entry in 1ubq 1hpv 1a0q; do gzip -c "$here/tests/data/$entry.pdb" > "$work/src/$entry.pdb.gz"; done
sources=(1ubq 1hpv 1a0q)
for ((i = 0; i < entries; i++)); do
    name=$(printf 'AF-Q%06d-F1-model_v4.pdb.gz' "$i")
    ln "$work/src/${sources[i % 3]}.pdb.gz" "$work/in/$name"
    echo "$work/in/$name"
done > "$work/all.fls"
# Every structure attribute but the slow indices, both modes, tables and CSV tables.
printf 'analyze_bound:\t1\nanalyze_unbound:\t1\ncalc_asa:\t1\nz_slice:\t0.5\nr_solvent:\t1.4\nwrite_asa:\t1\n'`
    `'calc_rasa:\t1\nstandard_asa:\t\ncalc_hydro:\t1\nhydro_file:\t\nradii_filename:\t\nwrite_xml:\t0\n'`
    `'write_table:\t1\nwrite_csv:\t1\noutput_dir:\tnot_used\n' > "$work/qor.cfg"

seconds() { local start=$1; echo "$(($(date +%s%N) - start))" | awk '{printf "%.1f", $1 / 1e9}'; }

start=$(date +%s%N)
stamp=202612181200
"$batch" structure --config "$work/qor.cfg" --list "$work/all.fls" --output-dir "$work/single" \
    --output-layout divided --jobs "$cpus" --quiet --timestamp "$stamp"
echo "one process, $cpus threads: $(seconds "$start") s for $entries entries"

database_figures() {
    local start
    start=$(date +%s%N)
    "$batch" collect "$work/single" --into "$work/archive.sqlite"
    echo "collect: $(seconds "$start") s"
    local bytes
    bytes=$(stat -c %s "$work/archive.sqlite")
    echo "database: $bytes bytes, $((bytes / (entries / 1000))) bytes per 1000 entries"
    /usr/bin/python3 - "$work/archive.sqlite" << 'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for table in ("files", "structures", "chains", "residues"):
    print(f"  {table}: {db.execute(f'SELECT count(*) FROM {table}').fetchone()[0]} rows")
PY
    # 100 entries recomputed: their files replaced, nothing else touched.
    head -n 100 "$work/all.fls" | while read -r path; do
        base=$(basename "$path" .pdb.gz)
        find "$work/single" -name "${base}_*" -delete
    done
    "$batch" structure --config "$work/qor.cfg" --list "$work/all.fls" --output-dir "$work/single" \
        --output-layout divided --jobs "$cpus" --quiet --skip-existing --timestamp "$stamp"
    start=$(date +%s%N)
    "$batch" collect "$work/single" --into "$work/archive.sqlite"
    echo "second collect after 100 entries recomputed: $(seconds "$start") s"
}
database_figures

if [ "$(id -u)" -ne 0 ] || ! command -v slurmctld > /dev/null; then
    echo "no local Slurm (needs root and slurm-wlm): the array and the profile are not timed"
    exit 0
fi
eval "$(bash "$here/scripts/slurm-local.sh" start "$work/slurm")"
tasks=$((cpus / 2))
shards=$((tasks * 10))
start=$(date +%s%N)
sbatch --wait --array="0-$((tasks - 1))" --cpus-per-task=2 --output="$work/array-%A_%a.out" \
    --export="ALL,ZELKON_LIST=$work/all.fls,ZELKON_CONFIG=$work/qor.cfg,ZELKON_OUTDIR=$work/array,ZELKON_SHARDS=$shards,ZELKON_BATCH=$batch" \
    "$here/workflow/zelkon-array.sbatch" > /dev/null
echo "array, $tasks tasks of 2 CPUs, $shards shards: $(seconds "$start") s"

if command -v snakemake > /dev/null; then
    start=$(date +%s%N)
    (cd "$work" && snakemake -s "$here/workflow/Snakefile" --profile "$here/workflow/profiles/slurm" --quiet \
        --jobs "$tasks" --set-threads shard=2 --config list=all.fls batch_config=qor.cfg outdir=profile \
        "shards=$shards" "zelkon_batch=$batch" > "$work/profile.log" 2>&1) || { tail "$work/profile.log"; exit 1; }
    echo "Slurm profile, $tasks jobs of 2 CPUs, $shards shards: $(seconds "$start") s"
fi
