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
bash scripts/build-release.sh VellixReportServer write_auth samples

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

. tests/interop/lighttpd.sh
trap lighttpd_stop EXIT

# The settings of a port: the base address and a key of the installation's
# own, with the sample's credentials enciphered under it.
lighttpd_conf() {
  cat >"$run/bin/vlx.ini" <<INI
[Lang]
ipserv=http://127.0.0.1:$1
[Crypt]
Key=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
INI
  build/release/tools/write_auth "$run/bin/vlx.ini" "$run/reports/Auvellix.xml" \
    Drive=sqlite-3 "banco=$run/reports/sample.db" soap_user=vlx soap_password=sample
  cat >"$run/lighttpd.conf" <<CONF
server.modules = ("mod_alias", "mod_cgi", "mod_setenv")
server.document-root = "$run/output"
server.bind = "127.0.0.1"
server.port = $1
server.errorlog = "$run/lighttpd-error.log"
alias.url = ("/cgi-bin/" => "$run/cgi/")
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = (".cgi" => "") }
setenv.add-environment = ("TMPDIR" => "$run/tmp")
CONF
  echo "$run/lighttpd.conf"
}
lighttpd_start /cgi-bin/vlx.cgi/report1 ||
  { echo "run: lighttpd did not start"; cat "$run/lighttpd-error.log" || true; exit 1; }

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
