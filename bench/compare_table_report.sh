#!/usr/bin/env bash
# Runs bench/table_report and its reportlab peer side by side, without and
# with a picture, and prints the whole-process seconds and peak memory of
# each (the median of RUNS runs; default 5). Our runs read tables made before
# any run is timed.
# Usage: bench/compare_table_report.sh BUILD_DIR ROWS [RUNS] [EXT]
# With EXT "rtf" the RTF writer runs beside its RTF::Writer peer, with "xls"
# the spreadsheet writer beside its xlwt peer; with another extension than
# "pdf" that writer's document and the PDF document of the same text table run
# side by side instead (ratio = EXT / PDF).
set -euo pipefail
build=$1
rows=$2
runs=${3:-5}
ext=${4:-pdf}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Our runs read scratch tables made before any run is timed: a report server
# reads a database that is already there, and the peers make their rows in the
# timed run alone.
lines() { echo "$work/lines-$1.db"; }
make_lines() { for n; do "$build/bench/table_report" --make-table "$(lines "$n")" "$n"; done; }
# Sets cmd to our run over the table of $1 rows, with the further arguments.
ours() { local n=$1; shift; cmd=("$build/bench/table_report" --db "$(lines "$n")" "$n" "$@"); }

# One run of a command: prints "seconds kB", its wall time to the millisecond
# and its peak resident memory; what the command prints goes to $work/out.
measure() {
  local TIMEFORMAT=%3R
  { time /usr/bin/time -f %M -o "$work/kb" "$@" >"$work/out" 2>"$work/err"; } 2>"$work/sec" ||
    { cat "$work/err" >&2; return 1; }
  echo "$(cat "$work/sec") $(cat "$work/kb")"
}

# RTF: the peer is Perl's RTF::Writer. Its own picture embedding is too slow
# to set a bar, so pictures compare our runs at ROWS / 10 and ROWS; the text
# case also runs at ROWS x 10 for the memory figure.
if [ "$ext" = rtf ] || [ "$ext" = .rtf ]; then
  # A 71 x 53 24-bit bitmap with some detail.
  /usr/bin/python3 - "$work/picture.bmp" <<'PY'
import struct, sys
w, h = 71, 53
pad = b"\0" * ((4 - w * 3 % 4) % 4)
rows = b"".join(bytes(v for x in range(w) for v in ((x + y) % 256, y * 4 % 256, x * 3 % 256)) + pad
                for y in reversed(range(h)))
head = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(rows), 0, 0, 54, 40, w, h, 1, 24, 0,
                   len(rows), 3780, 3780, 0, 0)
open(sys.argv[1], "wb").write(head + rows)
PY
  middle() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
  # The medians of RUNS runs of a command: "seconds kB" and, for ours, the
  # seconds to save that it prints.
  medians() {
    : >"$work/runs"
    for _ in $(seq "$runs"); do
      echo "$(measure "$@") $(sed -n 's/.* save \([0-9.]*\) s.*/\1/p' "$work/out")" >>"$work/runs"
    done
    for f in 1 2 3; do cut -d' ' -f$f "$work/runs" | middle; done | paste -sd' '
  }
  make_lines "$rows" $((rows * 10)) $((rows / 10))
  ours "$rows" "$work/ours.rtf" && mine=$(medians "${cmd[@]}")
  peer=$(medians /usr/bin/perl "$here/table_report_peer_rtf.pl" "$rows" "$work/peer.rtf")
  ours $((rows * 10)) "$work/ours.rtf" && more=$(medians "${cmd[@]}")
  ours $((rows / 10)) "$work/ours.rtf" "$work/picture.bmp" && few=$(medians "${cmd[@]}")
  ours "$rows" "$work/ours.rtf" "$work/picture.bmp" && many=$(medians "${cmd[@]}")
  awk -v r="$rows" -v o="$mine" -v p="$peer" -v m="$more" -v f="$few" -v n="$many" 'BEGIN {
    split(o, a, " "); split(p, b, " "); split(m, c, " "); split(f, d, " "); split(n, e, " ")
    printf "rtf text, %d rows: ours %.3f s %d kB, peer %.3f s %d kB, ratio 1/%.1f\n", r, a[1], a[2], b[1], b[2], b[1] / a[1]
    printf "rtf text, %d rows: ours %.3f s %d kB, peak %.3f of that at %d rows\n", r * 10, c[1], c[2], c[2] / a[2], r
    printf "rtf pictures, %d and %d rows: save %.3f s and %.3f s (x%.1f), peak %d kB and %d kB (%.3f)\n", r / 10, r, d[3], e[3], e[3] / d[3], d[2], e[2], e[2] / d[2] }'
  exit 0
fi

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


median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

run_case() {
  local name=$1
  shift
  : >"$work/ours" && : >"$work/peer"
  for _ in $(seq "$runs"); do
    ours "$rows" "$work/ours.pdf" "$@" && measure "${cmd[@]}" >>"$work/ours"
    measure /usr/bin/python3 "$here/table_report_peer.py" "$rows" "$work/peer.pdf" "$@" >>"$work/peer"
  done
  local os ok ps pk
  os=$(cut -d' ' -f1 "$work/ours" | median)
  ok=$(cut -d' ' -f2 "$work/ours" | median)
  ps=$(cut -d' ' -f1 "$work/peer" | median)
  pk=$(cut -d' ' -f2 "$work/peer" | median)
  awk -v n="$name" -v os="$os" -v ok="$ok" -v ps="$ps" -v pk="$pk" -v r="$rows" 'BEGIN {
    printf "%s, %d rows: ours %.3f s %d kB, peer %.3f s %d kB, ratio 1/%.1f\n", n, r, os, ok, ps, pk, ps / os }'
}

make_lines "$rows"
if [ "$ext" = xls ]; then
  : >"$work/ours" && : >"$work/peer"
  for _ in $(seq "$runs"); do
    ours "$rows" "$work/ours.xls" && measure "${cmd[@]}" >>"$work/ours"
    measure /usr/bin/python3 "$here/table_report_peer_xls.py" "$rows" "$work/peer.xls" >>"$work/peer"
  done
  os=$(cut -d' ' -f1 "$work/ours" | median)
  ok=$(cut -d' ' -f2 "$work/ours" | median)
  ps=$(cut -d' ' -f1 "$work/peer" | median)
  pk=$(cut -d' ' -f2 "$work/peer" | median)
  awk -v os="$os" -v ok="$ok" -v ps="$ps" -v pk="$pk" -v r="$rows" 'BEGIN {
    printf "xls, %d rows: ours %.3f s %d kB, peer %.3f s %d kB, ratio 1/%.1f\n", r, os, ok, ps, pk, ps / os }'
  exit 0
# Another writer, with the PDF writer as its yardstick.
elif [ "$ext" != pdf ]; then
  : >"$work/ext" && : >"$work/pdf"
  for _ in $(seq "$runs"); do
    ours "$rows" "$work/out.$ext" && measure "${cmd[@]}" >>"$work/ext"
    ours "$rows" "$work/out.pdf" && measure "${cmd[@]}" >>"$work/pdf"
  done
  es=$(cut -d' ' -f1 "$work/ext" | median)
  ek=$(cut -d' ' -f2 "$work/ext" | median)
  ps=$(cut -d' ' -f1 "$work/pdf" | median)
  pk=$(cut -d' ' -f2 "$work/pdf" | median)
  awk -v x="$ext" -v es="$es" -v ek="$ek" -v ps="$ps" -v pk="$pk" -v r="$rows" 'BEGIN {
    printf "text, %d rows: %s %.3f s %d kB, pdf %.3f s %d kB, ratio %.2f\n", r, x, es, ek, ps, pk, es / ps }'
  exit 0
fi

run_case text
run_case pictures "$work/picture.jpg"
