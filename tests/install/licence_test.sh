#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project says its licence in an SPDX line near its
# top, as COPYING and debian/copyright describe.
#   licence_test.sh BUILD_DIR (unused)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
command -v git >/dev/null && [ -e "$src/.git" ] || { echo "skipped: not a git checkout"; exit 77; }
missing=$(cd "$src" && git ls-files -- '*.cpp' '*.h' '*.sh' '*.cmake' '*.js' '*.mjs' '*.py' 'CMakeLists.txt' '*/CMakeLists.txt' qvx .ci/run |
  while read -r f; do
    [ -f "$f" ] || continue
    head -3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$f"
  done)
if [ -n "$missing" ]; then
  echo "licence test: no SPDX line in $(wc -l <<<"$missing") files, for example:" >&2
  head -5 <<<"$missing" >&2
  exit 1
fi
echo "licence test: every source file carries its SPDX line"
