#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Median times of the contact criteria and the peak memory of each, one process per criterion.
#   bench/contacts_memory.sh BUILD_DIR   (configured with -DZELKON_BUILD_BENCH=ON)
set -euo pipefail
bench="${1:-build-bench}/bench/bench_contacts"
for name in MaximumDistance Prism Merix Halvik AsaOfTheComplex; do
    for size in 0 1; do
        log=$(mktemp)
        /usr/bin/time -v "$bench" --benchmark_filter="BM_${name}/${size}(/|\$)" --benchmark_repetitions=5 \
            --benchmark_report_aggregates_only=true 2> "$log" | grep -E '_median' || true
        echo "  peak RSS: $(grep 'Maximum resident' "$log" | awk '{print $NF}') kB"
        rm -f "$log"
    done
done
