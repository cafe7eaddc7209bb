#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The launcher, run from an installation-like tree with a stand-in for the window: it starts it
# in the per-user folder, seeds "aa_contacts.txt" once and never overwrites the user's copy.
#   launcher_test.sh LAUNCHER
set -eu
launcher=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/prefix/bin" "$root/prefix/share/zelkon" "$root/elsewhere"
cp "$launcher" "$root/prefix/bin/zelkon-launcher"
printf '#!/bin/sh\npwd\necho "args: $*"\n' > "$root/prefix/bin/zelkon"
chmod +x "$root/prefix/bin/zelkon" "$root/prefix/bin/zelkon-launcher"
echo "bundled contacts" > "$root/prefix/share/zelkon/aa_contacts.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(cd "$root/elsewhere" && env -u ZELKON_DATA_DIR XDG_DATA_HOME="$root/xdg data" "$root/prefix/bin/zelkon-launcher" a b)
[ "$(echo "$out" | sed -n 1p)" = "$root/xdg data/zelkon" ] || fail "started in $(echo "$out" | sed -n 1p)"
[ "$(echo "$out" | sed -n 2p)" = "args: a b" ] || fail "arguments: $out"
[ "$(cat "$root/xdg data/zelkon/aa_contacts.txt")" = "bundled contacts" ] || fail "contact file not seeded"

# A file named relative to the starting folder reaches the window as a whole path.
touch "$root/elsewhere/result.xml"
out=$(cd "$root/elsewhere" && env -u ZELKON_DATA_DIR XDG_DATA_HOME="$root/xdg data" "$root/prefix/bin/zelkon-launcher" result.xml -x)
[ "$(echo "$out" | sed -n 2p)" = "args: $root/elsewhere/result.xml -x" ] || fail "relative file: $out"

echo "my own contacts" > "$root/xdg data/zelkon/aa_contacts.txt"
(cd "$root/elsewhere" && env -u ZELKON_DATA_DIR XDG_DATA_HOME="$root/xdg data" "$root/prefix/bin/zelkon-launcher") > /dev/null
[ "$(cat "$root/xdg data/zelkon/aa_contacts.txt")" = "my own contacts" ] || fail "user's contact file overwritten"

# Without XDG_DATA_HOME: ~/.local/share/zelkon.
out=$(env -u XDG_DATA_HOME -u ZELKON_DATA_DIR HOME="$root/home" "$root/prefix/bin/zelkon-launcher")
[ "$(echo "$out" | sed -n 1p)" = "$root/home/.local/share/zelkon" ] || fail "started in $out"
echo "launcher: 4 passed, 0 failed"
