#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the window under a virtual X server (Debian's xvfb), shows each tab with a run over the
# bundled examples (copied into a fresh folder under /tmp) and saves the pictures into docs/.
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$here/build}
if ! command -v xvfb-run > /dev/null; then
    echo "xvfb-run is missing: apt-get install xvfb" >&2
    exit 1
fi
cmake --build "$build_dir" --target zelkon_screenshots
mkdir -p "$here/docs"
xvfb-run -a -s '-screen 0 1280x800x24 -nolisten tcp' "$build_dir/tests/gui/zelkon_screenshots" "$here/docs"
ls -l "$here/docs"/*.png
