#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and
# the demo need, and does nothing when they are all present. Safe to run again.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libfreetype-dev libfontconfig-dev fonts-liberation2 libcairo2-dev
  libjpeg62-turbo-dev libsqlite3-dev firebird-dev libpq-dev libpugixml-dev
  libcups2-dev libgtest-dev libbenchmark-dev
  # tests and benchmarks
  firebird3.0-server postgresql sqlite3 qpdf poppler-utils python3-xlrd
  python3-olefile python3-xlwt python3-reportlab libreoffice-writer-nogui
  libreoffice-calc-nogui lighttpd gsoap libgsoap-dev libxml2-utils
  # the browser that lays the HTML writer's documents out in the tests
  chromium-headless-shell
  # the RTF benchmark's peer
  librtf-writer-perl
  # the private print server of the printing tests
  cups-daemon cups-client cups-filters
  # barcode readers that check the printed codes
  zbar-tools python3-zxing-cpp
  # faces that a best match would prefer for classic names: the tests show
  # that layout does not change beside them
  fonts-urw-base35
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js may come from another archive than Debian's; what matters is the commands.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  # Servers that a package starts on its own are not relied on; the tests start their own.
  printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee /usr/sbin/policy-rc.d >/dev/null
  "${sudo[@]}" chmod +x /usr/sbin/policy-rc.d
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  "${sudo[@]}" rm -f /usr/sbin/policy-rc.d
fi

# npm packages the interop tests use, pinned by the committed lock file.
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$here/tests/interop/node/package-lock.json" ] && [ ! -d "$here/tests/interop/node/node_modules" ]; then
  (cd "$here/tests/interop/node" && npm ci --no-audit --no-fund --loglevel=error)
fi
