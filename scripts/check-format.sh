#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, listing the files to format, when a tracked C++ source differs from what clang-format-14
# makes of it with the committed style. Format them with:
#   git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" > /dev/null; then
    echo "check-format: $formatter is not installed" >&2
    exit 1
fi

unformatted=()
while IFS= read -r -d '' file; do
    if ! "$formatter" --dry-run --Werror "$file" > /dev/null 2>&1; then
        unformatted+=("$file")
    fi
done < <(git ls-files -z '*.cpp' '*.h')

if [ "${#unformatted[@]}" -gt 0 ]; then
    echo "These files are not formatted with $formatter:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "Run: git ls-files '*.cpp' '*.h' | xargs $formatter -i" >&2
    exit 1
fi
echo "check-format: ${formatter}: every C++ source is formatted"
