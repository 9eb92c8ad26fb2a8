#!/usr/bin/env bash
# The main job on the embedded default database (SQLite): installs what is
# missing, builds, writes a run folder under build/run/ (the program with its
# settings, a report directory with the service's sample and its
# authentication file, an output folder), serves the program through
# lighttpd on a free loopback port, posts the sample SOAP request, fetches
# the linked document through lighttpd and checks it with qpdf.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target VellixReportServer write_auth samples

run=$root/build/run
rm -rf "$run"
mkdir -p "$run/bin" "$run/cgi" "$run/reports" "$run/output" "$run/tmp"
cp build/release/service/VellixReportServer "$run/bin/"
: >"$run/bin/vellix.dat"
cp build/release/samples/service_report.def build/release/samples/sample.db "$run/reports/"
fetch() { python3 "$root/tests/interop/fetch.py" "$@"; }

# The wrapper runs the program in the output folder, where documents are written.
cat >"$run/cgi/vlx.cgi" <<WRAPPER
#!/bin/sh
cd "$run/output" && exec "$run/bin/VellixReportServer"
WRAPPER
chmod +x "$run/cgi/vlx.cgi"

pid=
stop() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  fi
}
trap stop EXIT

for attempt in 1 2 3 4 5; do
  port=$(fetch port)
  base="http://127.0.0.1:$port"
  # The key is the installation's own; the sample's credentials are enciphered with it.
  cat >"$run/bin/vlx.ini" <<INI
[Lang]
ipserv=$base
[Crypt]
Key=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
INI
  build/release/tools/write_auth "$run/bin/vlx.ini" "$run/reports/Auvellix.xml" \
    Drive=sqlite-3 "banco=$run/reports/sample.db" soap_user=vlx soap_password=sample
  cat >"$run/lighttpd.conf" <<CONF
server.modules = ("mod_alias", "mod_cgi", "mod_setenv")
server.document-root = "$run/output"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$run/lighttpd-error.log"
alias.url = ("/cgi-bin/" => "$run/cgi/")
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = (".cgi" => "") }
setenv.add-environment = ("TMPDIR" => "$run/tmp")
CONF
  lighttpd -D -f "$run/lighttpd.conf" &
  pid=$!
  for _ in $(seq 50); do
    [ "$(fetch get "$base/cgi-bin/vlx.cgi/report1" "$run/probe" 2>/dev/null)" = 200 ] && break 2
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  stop
  pid=
done
[ -n "$pid" ] || { echo "run: lighttpd did not start"; cat "$run/lighttpd-error.log" || true; exit 1; }
rm -f "$run/probe"

status=$(fetch post "$base/cgi-bin/vlx.cgi/soap/IIVellixReport" samples/service_request.xml "$run/answer.xml")
echo "run: the service answered (HTTP $status):"
cat "$run/answer.xml"
echo
[ "$status" = 200 ] || exit 1
link=$(python3 - "$run/answer.xml" <<'PY'
import re, sys, xml.etree.ElementTree as ET
text = "".join(ET.parse(sys.argv[1]).getroot().itertext())
m = re.search(r'URL=([^"]+)"', text)
print(m.group(1) if m else "")
PY
)
[ -n "$link" ] || { echo "run: the answer holds no link"; exit 1; }
document="$run/fetched.pdf"
[ "$(fetch get "$link" "$document")" = 200 ] || { echo "run: cannot fetch $link"; exit 1; }
qpdf --check "$document" >/dev/null
echo "run: fetched $link; qpdf --check passes: $document"
