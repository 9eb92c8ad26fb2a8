#!/usr/bin/env bash
# Serves the interop CGI program through lighttpd on a free loopback port and
# talks to it with real peers: a gSOAP client generated from the published
# WSDL and compiled here, and the node "soap" client. xmllint checks the WSDL
# and the envelopes of both directions. Usage: run_interop.sh CGI WORKDIR
set -euo pipefail
cgi=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)

for tool in lighttpd wsdl2h soapcpp2 xmllint node python3 g++; do
  command -v "$tool" >/dev/null || { echo "interop: $tool is not installed (scripts/setup.sh)"; exit 1; }
done
[ -d "$here/node/node_modules/soap" ] || { echo "interop: node packages missing (scripts/setup.sh)"; exit 1; }

rm -rf "$work"
mkdir -p "$work/www/cgi-bin" "$work/envelopes" "$work/gsoap" "$work/sanitizer"
cp "$cgi" "$work/www/cgi-bin/server.cgi"

pid=
stop() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  fi
}
trap stop EXIT

http() { python3 "$here/fetch.py" "$@" 2>/dev/null; }

# A port found free may be taken before lighttpd binds it; try a few.
for attempt in 1 2 3 4 5; do
  port=$(http port)
  cat >"$work/lighttpd.conf" <<CONF
server.modules = ("mod_cgi", "mod_setenv")
server.document-root = "$work/www"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$work/lighttpd-error.log"
cgi.assign = (".cgi" => "")
setenv.add-environment = (
  "ASAN_OPTIONS" => "log_path=$work/sanitizer/asan:detect_leaks=1",
  "UBSAN_OPTIONS" => "log_path=$work/sanitizer/ubsan:print_stacktrace=1:halt_on_error=1"
)
CONF
  lighttpd -D -f "$work/lighttpd.conf" &
  pid=$!
  base="http://127.0.0.1:$port/cgi-bin/server.cgi"
  for _ in $(seq 50); do
    [ "$(http get "$base/report1" "$work/body")" = 200 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(http get "$base/report1" "$work/body")" = 200 ] && break
  stop
  pid=
done
[ -n "$pid" ] || { echo "interop: lighttpd did not start"; cat "$work/lighttpd-error.log" || true; exit 1; }
echo "interop: lighttpd serves $base"

fail() { echo "interop: $*"; exit 1; }

# Dispatch through the real server: the exact path and an unknown one answer
# empty with status 200, the listing is HTML.
for path in report1 somewhere/else; do
  status=$(http get "$base/$path" "$work/body")
  [ "$status" = 200 ] && [ ! -s "$work/body" ] || fail "/$path gave $status"
done
[ "$(http get "$base/wsdl" "$work/list.html")" = 200 ] && grep -q 'IInteropTest' "$work/list.html" ||
  fail "the WSDL listing lacks the interface"

# The published WSDL.
wsdl="$work/interop.wsdl"
[ "$(http get "$base/wsdl/IInteropTest" "$wsdl")" = 200 ] || fail "no WSDL"
xmllint --noout "$wsdl" || fail "the WSDL is not well-formed"
grep -q "location=\"$base/soap/IInteropTest\"" "$wsdl" || fail "the WSDL's address is not $base/soap/IInteropTest"

# A request that is not XML gets a well-formed fault with status 500.
printf '<not xml' >"$work/malformed.xml"
status=$(http post "$base/soap" "$work/malformed.xml" "$work/envelopes/malformed-response.xml")
[ "$status" = 500 ] || fail "a malformed request gave status $status"
grep -q 'faultstring' "$work/envelopes/malformed-response.xml" || fail "no fault for a malformed request"

# A body over 8 MiB is refused with 413 before it is read.
head -c 8388609 /dev/zero >"$work/large.xml"
status=$(http post "$base/soap" "$work/large.xml" "$work/body")
[ "$status" = 413 ] || fail "an oversized request gave status $status"

# gSOAP: generate the proxy from the WSDL, compile it, call.
(
  cd "$work/gsoap"
  wsdl2h -o interop.h "$wsdl" >wsdl2h.log 2>&1 || { cat wsdl2h.log; exit 1; }
  soapcpp2 -j -C -x -I/usr/share/gsoap/import interop.h >soapcpp2.log 2>&1 || { cat soapcpp2.log; exit 1; }
  g++ -std=c++17 -I. -o gsoap_client "$here/gsoap_client.cpp" soapC.cpp \
    soapIInteropTestBindingProxy.cpp -lgsoap++
) || fail "building the gSOAP client failed"
"$work/gsoap/gsoap_client" "$work/envelopes" || fail "the gSOAP client failed"

# node "soap".
node "$here/node/client.js" "$base/wsdl/IInteropTest" "$work/envelopes" || fail "the node client failed"

for f in "$work"/envelopes/*.xml; do
  xmllint --noout "$f" || fail "$(basename "$f") is not well-formed"
done
echo "interop: $(ls "$work/envelopes" | wc -l) envelopes are well-formed"

stop
pid=
if compgen -G "$work/sanitizer/*" >/dev/null; then
  cat "$work"/sanitizer/*
  fail "the CGI program reported sanitizer findings"
fi
echo "interop: all peers agree"
