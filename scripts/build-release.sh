#!/usr/bin/env bash
# Builds the optimised tree, build/release, guided by a profile: an
# instrumented build of the table benchmark (build/profile-train) prints the
# table report in every output format, and the optimised tree is compiled for
# the paths those runs took (the preparation, the page model, the writers).
# Usage: build-release.sh [TARGET...] (every target when none is named).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
profile=$root/build/profile
train=$root/build/profile-train

cmake -S . -B "$train" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVLX_TESTS=OFF \
  -DVLX_PROFILE_GENERATE="$profile" >/dev/null
cmake --build "$train" -j "$jobs" --target table_report
rm -rf "$profile"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$train/bench/table_report" --make-table "$work/lines.db" 2000 >/dev/null
for ext in pdf htm rtf xls; do
  "$train/bench/table_report" --db "$work/lines.db" 2000 "$work/out.$ext" >/dev/null
done

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVLX_PROFILE_USE="$profile" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build/release -j "$jobs" "${targets[@]}"
