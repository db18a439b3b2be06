# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts: one row of ./qvx bench's closing table,
# and whether this is a smoke run (every benchmark once, no figure checked).
#   bench_row WHAT GOAL MEASURED VERDICT
bench_row() {
  [ -n "${QVX_BENCH_TABLE:-}" ] && printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$QVX_BENCH_TABLE"
  return 0
}
# verdict VALUE OP BOUND: "met" or "missed" (OP is >= or <=), "n/a" without a value.
verdict() {
  awk -v v="${1:-}" -v op="$2" -v b="$3" 'BEGIN {
    if (v == "" || v == "n/a") { print "n/a"; exit }
    ok = (op == ">=") ? (v + 0 >= b + 0) : (v + 0 <= b + 0)
    print ok ? "met" : "missed" }'
}
smoke() { [ "${QVX_BENCH_SMOKE:-0}" = 1 ]; }

# demo_work WHAT: the build's demo discs in $demo and a fresh folder $work
# holding the FM banks, as a player's current folder; without a demo, says
# that the WHAT figures are skipped and ends the script. Needs $build.
demo_work() {
  build=$(cd "$build" && pwd)
  demo=$build/demo
  if [ ! -f "$demo/disc1/TORVA1/START.SHT" ] || [ ! -x "$build/bin/qvxplay" ]; then
    echo "compare: no demo movie in $demo, $1 figures skipped"
    exit 0
  fi
  work=$(mktemp -d)
  cp "$build/banks/melodic.bnk" "$build/banks/drum.bnk" "$work/"
}
