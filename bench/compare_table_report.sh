#!/usr/bin/env bash
# Runs bench/table_report and its reportlab peer side by side, without and
# with a picture, and prints the whole-process seconds and peak memory of
# each (the median of RUNS runs; default 5).
# Usage: bench/compare_table_report.sh BUILD_DIR ROWS [RUNS]
# Given the extension xls (bench/compare_table_report.sh BUILD_DIR ROWS RUNS
# xls), the spreadsheet writer runs beside its xlwt peer instead.
set -euo pipefail
build=$1
rows=$2
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 71 x 53 picture with some detail, as JPEG.
/usr/bin/python3 - "$work/picture.jpg" <<'PY'
import sys
from PIL import Image
im = Image.new("RGB", (71, 53))
for x in range(71):
    for y in range(53):
        im.putpixel((x, y), (x * 3 % 256, y * 4 % 256, (x + y) % 256))
im.save(sys.argv[1], quality=90)
PY

# Prints "seconds kB" for one run of the command.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

run_case() {
  local name=$1
  shift
  : >"$work/ours" && : >"$work/peer"
  for _ in $(seq "$runs"); do
    measure "$build/bench/table_report" "$rows" "$work/ours.pdf" "$@" >>"$work/ours"
    measure /usr/bin/python3 "$here/table_report_peer.py" "$rows" "$work/peer.pdf" "$@" >>"$work/peer"
  done
  local os ok ps pk
  os=$(cut -d' ' -f1 "$work/ours" | median)
  ok=$(cut -d' ' -f2 "$work/ours" | median)
  ps=$(cut -d' ' -f1 "$work/peer" | median)
  pk=$(cut -d' ' -f2 "$work/peer" | median)
  awk -v n="$name" -v os="$os" -v ok="$ok" -v ps="$ps" -v pk="$pk" -v r="$rows" 'BEGIN {
    printf "%s, %d rows: ours %.2f s %d kB, peer %.2f s %d kB, ratio 1/%.1f\n", n, r, os, ok, ps, pk, ps / os }'
}

if [ "${4:-}" = xls ]; then
  : >"$work/ours" && : >"$work/peer"
  for _ in $(seq "$runs"); do
    measure "$build/bench/table_report" "$rows" "$work/ours.xls" >>"$work/ours"
    measure /usr/bin/python3 "$here/table_report_peer_xls.py" "$rows" "$work/peer.xls" >>"$work/peer"
  done
  os=$(cut -d' ' -f1 "$work/ours" | median)
  ok=$(cut -d' ' -f2 "$work/ours" | median)
  ps=$(cut -d' ' -f1 "$work/peer" | median)
  pk=$(cut -d' ' -f2 "$work/peer" | median)
  awk -v os="$os" -v ok="$ok" -v ps="$ps" -v pk="$pk" -v r="$rows" 'BEGIN {
    printf "xls, %d rows: ours %.2f s %d kB, peer %.2f s %d kB, ratio 1/%.1f\n", r, os, ok, ps, pk, ps / os }'
  exit 0
fi

run_case text
run_case pictures "$work/picture.jpg"
