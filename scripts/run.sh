#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts Zelkon.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"
if [ -x "$here/build/gui/zelkon" ]; then
    exec "$here/build/gui/zelkon" "$@"
fi
echo "Built:"
find "$here/build" -maxdepth 2 -type f -executable -name 'zelkon*' -o -maxdepth 2 -name '*.a' -print
