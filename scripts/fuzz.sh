#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, side by side, on a
# copy of its seed corpus. A finding is saved under build/fuzz-findings and
# fails the run; add it to fuzz/regressions/NAME so it is replayed as a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/fuzz}
seconds=${2:-20}
findings="$root/build/fuzz-findings"
mkdir -p "$findings"
pids=()
names=()
works=()
# The corpus copies grow while the targets run; none is kept.
trap 'rm -rf "${works[@]}"' EXIT
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus_name=${name#fuzz_}
  work=$(mktemp -d)
  works+=("$work")
  [ -d "$root/fuzz/corpus/$corpus_name" ] && cp -r "$root/fuzz/corpus/$corpus_name/." "$work/"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$findings/$name-" "$work" >"$findings/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: no finding"
  else
    echo "fuzz ${names[$i]}: FINDING"
    tail -n 40 "$findings/${names[$i]}.log"
    failed=1
  fi
done
exit $failed
