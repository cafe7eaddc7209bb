#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A Slurm job array over one input list, of any size: the list is cut into ZELKON_SHARDS shards
# (default: one per task) and each task runs the shards task, task + tasks, task + 2 tasks, ...,
# so an array within Slurm's MaxArraySize (1001 by default) covers any number of shards.
#
#   sbatch --array=0-999 --cpus-per-task=4 \
#       --export=ALL,ZELKON_LIST=$PWD/all.fls,ZELKON_CONFIG=$PWD/qor.cfg,ZELKON_OUTDIR=$PWD/results,ZELKON_SHARDS=2200 \
#       workflow/zelkon-array.sbatch
#
# Optional: ZELKON_BATCH (default: zelkon-batch from PATH). The stamp is kept in
# ZELKON_OUTDIR/timestamp (written by the first shard to start, unless it exists), so a retry or a
# second submission names its results alike and --skip-existing skips what is done. Results are
# in the divided layout; each shard writes ZELKON_OUTDIR/status/shard-K-of-N.tsv. The task's exit
# status is 2 when a shard could not run at all, else 1 when some entry failed, else 0.
#SBATCH --job-name=zelkon
#SBATCH --cpus-per-task=4
#SBATCH --output=zelkon-%A_%a.out
set -uo pipefail

: "${ZELKON_LIST:?ZELKON_LIST: the input list}"
: "${ZELKON_CONFIG:?ZELKON_CONFIG: the configuration file}"
: "${ZELKON_OUTDIR:?ZELKON_OUTDIR: the output directory}"
: "${SLURM_ARRAY_TASK_ID:?submit as an array job (sbatch --array=0-N)}"
batch=${ZELKON_BATCH:-zelkon-batch}
tasks=${SLURM_ARRAY_TASK_COUNT:-1}
shards=${ZELKON_SHARDS:-$tasks}
task=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0}))
command=structure
grep -q '^[[:space:]]*contact_criterion' "$ZELKON_CONFIG" && command=interaction
mkdir -p "$ZELKON_OUTDIR/status"

worst=0
for ((shard = task + 1; shard <= shards; shard += tasks)); do
    status=0
    "$batch" "$command" --config "$ZELKON_CONFIG" --list "$ZELKON_LIST" --output-dir "$ZELKON_OUTDIR" \
        --timestamp-file "$ZELKON_OUTDIR/timestamp" --output-layout divided --shard "$shard/$shards" \
        --skip-existing --jobs "${SLURM_CPUS_PER_TASK:-1}" \
        --status-file "$ZELKON_OUTDIR/status/shard-$shard-of-$shards.tsv" || status=$?
    [ "$status" -gt "$worst" ] && worst=$status
done
exit "$worst"
