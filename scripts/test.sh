#!/usr/bin/env bash
# Builds and runs every test from nothing: installs what is missing, checks the
# format, builds an optimised tree (guided by a profile of training runs) and
# a sanitizer tree, starts the servers the tests need on loopback ports, runs
# the suite in both trees and every fuzz target briefly. Exits non-zero on the
# first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash scripts/setup.sh

echo "== format"
bash scripts/format.sh --check

echo "== build (release, guided by a profile of training runs)"
bash scripts/build-release.sh

echo "== build (debug, sanitizers)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLX_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"

echo "== build (fuzz)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVLX_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs"

# Servers for the tests; each script in services.d starts one and writes the
# variables that tell the tests where it listens.
export VLX_SERVICES_DIR="$root/build/services"
rm -rf "$VLX_SERVICES_DIR"
mkdir -p "$VLX_SERVICES_DIR"
stop_services() {
  for s in tests/fixtures/services.d/*.sh; do
    [ -e "$s" ] && bash "$s" stop || true
  done
}
trap stop_services EXIT
for s in tests/fixtures/services.d/*.sh; do
  [ -e "$s" ] || continue
  echo "== start $(basename "$s" .sh)"
  bash "$s" start
done
for env in "$VLX_SERVICES_DIR"/*.env; do
  [ -e "$env" ] || continue
  set -a
  # shellcheck disable=SC1090
  . "$env"
  set +a
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== tests (release)"
(cd build/release && ctest --output-on-failure -j "$jobs" --timeout 600)
echo "== tests (debug, sanitizers)"
(cd build/asan && ctest --output-on-failure -j "$jobs" --timeout 900)

echo "== fuzz"
bash scripts/fuzz.sh build/fuzz 20
