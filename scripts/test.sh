#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the normal and the sanitizer configuration and runs every
# test in both.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

"$here/scripts/setup.sh" --test
# The sources keep one format; this fails first, with the list of files to format.
"$here/scripts/check-format.sh"
(cd "$here/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

"$here/scripts/setup.sh" --test --sanitize
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
(cd "$here/build-asan" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

# Last, every fuzz target for a bounded time (all at once, about two minutes with the build).
"$here/scripts/fuzz.sh" -t "${FUZZ_SECONDS:-60}"
