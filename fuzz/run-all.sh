#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target in BUILD/bin for SECONDS each over its seed corpus.
set -euo pipefail
build=$1
secs=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
"$root/fuzz/make-corpus.sh" "$build"
for t in "$build"/bin/fuzz_*; do
  [ -x "$t" ] || continue
  name=${t##*/fuzz_}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/$name" ] && cp -n "$root/fuzz/corpus/$name"/* "$corpus/" 2>/dev/null || true
  echo "fuzz: $name for ${secs}s"
  # A crashing input goes to BUILD (the log names it), not into the source tree.
  if ! "$t" -max_total_time="$secs" -print_final_stats=0 -artifact_prefix="$build/" "$corpus" \
    >"$build/fuzz-$name.log" 2>&1; then
    echo "fuzz: $name FOUND A FAULT"; tail -50 "$build/fuzz-$name.log"; status=1
  fi
done
exit $status
