#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the Zelkon window in the per-user folder (the
# XDG data home, ~/.local/share/zelkon), where it keeps its settings files and finds
# "aa_contacts.txt"; the folder is created and seeded with the bundled contact file if needed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
if [ ! -x "$here/build/gui/zelkon" ]; then
    echo "The window was not built; see the cmake output above." >&2
    exit 1
fi
user_dir=${XDG_DATA_HOME:-$HOME/.local/share}/zelkon
mkdir -p "$user_dir"
if [ ! -e "$user_dir/aa_contacts.txt" ]; then
    cp "$here/data/aa_contacts.txt" "$user_dir/aa_contacts.txt"
fi
cd "$user_dir"
exec "$here/build/gui/zelkon" "$@"
