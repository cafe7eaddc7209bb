#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer), seeds
# their corpora from tests/data and runs every target for a bounded time, all at once. Fails when
# any target finds a crash, a sanitizer report, a leak, an input slower than 10 s or one that
# needs more memory than the limit. What a target finds is written to tests/data/fuzz/<target>/,
# where the replay tests of the ordinary suite pick it up.
#   scripts/fuzz.sh [-t SECONDS_PER_TARGET] [BUILD_DIR] [TARGET...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${FUZZ_SECONDS:-45}
build_dir=""
selected=()
while [ $# -gt 0 ]; do
    case "$1" in
        -t) seconds=$2; shift 2 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) if [ -z "$build_dir" ] && [ "${1#fuzz_}" = "$1" ]; then build_dir=$1; else selected+=("$1"); fi; shift ;;
    esac
done
[ -n "$build_dir" ] || build_dir="$here/build-fuzz"

CXX=${FUZZ_CXX:-clang++-14} cmake -S "$here" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DZELKON_FUZZ=ON -DZELKON_BUILD_TESTS=OFF -DZELKON_BUILD_GUI=ON > /dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

mapfile -t targets < <(cd "$build_dir/tests/fuzz" && ls fuzz_* 2>/dev/null | grep -v '\.' || true)
if [ "${#selected[@]}" -gt 0 ]; then targets=("${selected[@]}"); fi
[ "${#targets[@]}" -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }

corpus_root="$build_dir/fuzz-corpus"
"$here/scripts/fuzz_seeds.sh" "$corpus_root"

# Inputs of a few kilobytes reach every branch of the readers; larger ones only slow the analysis.
max_len_of() {
    case "$1" in
        fuzz_analysis) echo 6000 ;;
        fuzz_pdb_reader|fuzz_mmcif_reader) echo 16000 ;;
        *) echo 4096 ;;
    esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

log_dir="$build_dir/fuzz-logs"
mkdir -p "$log_dir"
pids=()
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    findings="$here/tests/data/fuzz/$name"
    mkdir -p "$findings" "$corpus_root/$name"
    # Earlier findings seed the corpus too, so a fixed fault stays covered.
    find "$findings" -maxdepth 1 -type f -exec cp -n {} "$corpus_root/$name/" \;
    (cd "$build_dir" && "$build_dir/tests/fuzz/$target" "$corpus_root/$name" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
        -max_len="$(max_len_of "$target")" -print_final_stats=1 \
        -artifact_prefix="$findings/" > "$log_dir/$name.log" 2>&1) &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    name=${targets[$i]#fuzz_}
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log_dir/$name.log" | grep -o '[0-9]*$' || echo '?')
        echo "fuzz $name: ${seconds} s, $runs inputs, nothing found"
    else
        status=1
        echo "fuzz $name: FAILED, input kept in tests/data/fuzz/$name/; log $log_dir/$name.log"
        grep -E 'ERROR|SUMMARY|Invariant broken|Test unit written' "$log_dir/$name.log" | head -20 || true
    fi
done
exit $status
