#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A Slurm job array over one input list, of any size: the list is cut into ZELKON_SHARDS shards
# and task t (its SLURM_ARRAY_TASK_ID, from 0) runs the shards t + 1, t + 1 + ZELKON_TASKS,
# t + 1 + 2 ZELKON_TASKS, ..., so an array within Slurm's MaxArraySize (1001 by default) covers
# any number of shards, and a task resubmitted by its index reruns exactly its own shards.
#
#   zelkon-batch check-list all.fls        # once: no two entries share a base name
#   sbatch --array=0-999%200 --cpus-per-task=4 \
#       --export=ALL,ZELKON_LIST=$PWD/all.fls,ZELKON_CONFIG=$PWD/qor.cfg,ZELKON_OUTDIR=$PWD/results,ZELKON_TASKS=1000,ZELKON_SHARDS=2200 \
#       workflow/zelkon-array.sbatch
#   sbatch --array=3,7 ... (the same --export)  # reruns the shards of tasks 3 and 7
#
# ZELKON_TASKS is the number of tasks of the whole array (of the first submission), never that
# of a resubmission; ZELKON_SHARDS defaults to it. Both are kept in ZELKON_OUTDIR/array by the
# first task to start, so a resubmission may leave them out, and one that gives others is
# refused. Optional: ZELKON_TIMESTAMP (yyyyMMddhhmm, kept in ZELKON_OUTDIR/timestamp; default:
# the first shard's start), ZELKON_BATCH (default: zelkon-batch from PATH). Results are in the
# divided layout; each shard writes ZELKON_OUTDIR/status/shard-K-of-N.tsv and its messages to
# ZELKON_OUTDIR/logs/shard-K-of-N.log. The task's exit status is 2 when a shard could not run at
# all, else 1 when some entry failed, else 0; a stopped shard (scancel, the time limit) ends the
# task at once with its status.
#SBATCH --job-name=zelkon
#SBATCH --cpus-per-task=4
#SBATCH --output=zelkon-%A_%a.out
set -uo pipefail

fail() {
    echo "zelkon-array: $*" >&2
    exit 2
}

: "${ZELKON_LIST:?ZELKON_LIST: the input list}"
: "${ZELKON_CONFIG:?ZELKON_CONFIG: the configuration file}"
: "${ZELKON_OUTDIR:?ZELKON_OUTDIR: the output directory}"
: "${SLURM_ARRAY_TASK_ID:?submit as an array job (sbatch --array=0-N)}"
batch=${ZELKON_BATCH:-zelkon-batch}
outdir=$ZELKON_OUTDIR
mkdir -p "$outdir/status" "$outdir/logs" || fail "cannot create $outdir"

# Writes a value into a file once, complete under its name at once (linked from a whole
# temporary file); of tasks that start together one writes it and all read the same.
keep_once() {
    local file=$1 value=$2 temporary
    if [ ! -e "$file" ]; then
        temporary=$(mktemp "$file.tmp-XXXXXX") || fail "cannot write $file"
        printf '%s\n' "$value" > "$temporary"
        ln "$temporary" "$file" 2> /dev/null || true
        rm -f "$temporary"
    fi
    cat "$file"
}

# The array's shape: given, else kept by an earlier task, else that of this submission when it
# is a whole range from 0.
kept=$( [ -f "$outdir/array" ] && cat "$outdir/array" )
kept_tasks=$(sed -n 's/^tasks=\([0-9]*\).*/\1/p' <<< "$kept")
kept_shards=$(sed -n 's/.* shards=\([0-9]*\)$/\1/p' <<< "$kept")
tasks=${ZELKON_TASKS:-$kept_tasks}
if [ -z "$tasks" ]; then
    count=${SLURM_ARRAY_TASK_COUNT:-1}
    [ "${SLURM_ARRAY_TASK_MIN:-0}" = 0 ] && [ "$((${SLURM_ARRAY_TASK_MAX:-0} + 1))" = "$count" ] ||
        fail "set ZELKON_TASKS to the number of tasks of the whole array: this submission (--array of $count tasks from ${SLURM_ARRAY_TASK_MIN:-?}) is not one"
    tasks=$count
fi
shards=${ZELKON_SHARDS:-${kept_shards:-$tasks}}
[[ "$tasks" =~ ^[1-9][0-9]*$ ]] || fail "ZELKON_TASKS: $tasks is not a number of tasks"
[[ "$shards" =~ ^[1-9][0-9]*$ ]] || fail "ZELKON_SHARDS: $shards is not a number of shards"
shape=$(keep_once "$outdir/array" "tasks=$tasks shards=$shards")
[ "$shape" = "tasks=$tasks shards=$shards" ] ||
    fail "tasks=$tasks shards=$shards differ from $shape, kept in $outdir/array by the first submission"
task=$SLURM_ARRAY_TASK_ID
[ "$task" -lt "$tasks" ] || fail "task $task is beyond the array's $tasks tasks (0 to $((tasks - 1)))"

if [ -n "${ZELKON_TIMESTAMP:-}" ]; then
    [[ "$ZELKON_TIMESTAMP" =~ ^[0-9]{12}$ ]] || fail "ZELKON_TIMESTAMP: $ZELKON_TIMESTAMP is not yyyyMMddhhmm"
    stamp=$(keep_once "$outdir/timestamp" "$ZELKON_TIMESTAMP")
    [ "$stamp" = "$ZELKON_TIMESTAMP" ] ||
        fail "ZELKON_TIMESTAMP $ZELKON_TIMESTAMP differs from $stamp, kept in $outdir/timestamp by an earlier run"
fi
# Results of runs from before the layout was recorded are in the earlier divided layout.
if [ -f "$outdir/layout" ]; then
    layout=$(cat "$outdir/layout")
elif [ -f "$outdir/timestamp" ]; then
    layout=$(keep_once "$outdir/layout" divided-legacy)
else
    layout=$(keep_once "$outdir/layout" divided)
fi
command=structure
grep -q '^[[:space:]]*contact_criterion' "$ZELKON_CONFIG" && command=interaction

worst=0
for ((shard = task + 1; shard <= shards; shard += tasks)); do
    status=0
    "$batch" "$command" --config "$ZELKON_CONFIG" --list "$ZELKON_LIST" --output-dir "$outdir" \
        --timestamp-file "$outdir/timestamp" --output-layout "$layout" --shard "$shard/$shards" \
        --skip-existing --quiet --status-file "$outdir/status/shard-$shard-of-$shards.tsv" \
        2> "$outdir/logs/shard-$shard-of-$shards.log" || status=$?
    # Stopped by a signal: the remaining shards are not started either.
    [ "$status" -gt 128 ] && exit "$status"
    [ "$status" -gt "$worst" ] && worst=$status
done
exit "$worst"
