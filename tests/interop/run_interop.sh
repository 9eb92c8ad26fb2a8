#!/usr/bin/env bash
# Serves the interop CGI program through lighttpd on a free loopback port and
# talks to it with real peers: a gSOAP client generated from the published
# WSDL and compiled here, and the node "soap" client. xmllint checks the WSDL
# and the envelopes of both directions. Usage: run_interop.sh CGI WORKDIR
set -euo pipefail
cgi=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)

for tool in lighttpd wsdl2h soapcpp2 xmllint node curl g++; do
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

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# A port found free may be taken before lighttpd binds it; try a few.
for attempt in 1 2 3 4 5; do
  port=$(free_port)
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
    curl -sf -o /dev/null "$base/report1" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  curl -sf -o /dev/null "$base/report1" && break
  stop
  pid=
done
[ -n "$pid" ] || { echo "interop: lighttpd did not start"; cat "$work/lighttpd-error.log" || true; exit 1; }
echo "interop: lighttpd serves $base"

fail() { echo "interop: $*"; exit 1; }

# Dispatch through the real server: the exact path and an unknown one answer
# empty with status 200, the listing is HTML.
for path in report1 somewhere/else; do
  status=$(curl -s -o "$work/body" -w '%{http_code}' "$base/$path")
  [ "$status" = 200 ] && [ ! -s "$work/body" ] || fail "/$path gave $status"
done
curl -sf "$base/wsdl" | grep -q 'IInteropTest' || fail "the WSDL listing lacks the interface"

# The published WSDL.
wsdl="$work/interop.wsdl"
curl -sf "$base/wsdl/IInteropTest" -o "$wsdl" || fail "no WSDL"
xmllint --noout "$wsdl" || fail "the WSDL is not well-formed"
grep -q "location=\"$base/soap/IInteropTest\"" "$wsdl" || fail "the WSDL's address is not $base/soap/IInteropTest"

# A request that is not XML gets a well-formed fault with status 500.
status=$(curl -s -o "$work/envelopes/malformed-response.xml" -w '%{http_code}' \
  -H 'Content-Type: text/xml; charset=utf-8' --data-binary '<not xml' "$base/soap")
[ "$status" = 500 ] || fail "a malformed request gave status $status"
grep -q 'faultstring' "$work/envelopes/malformed-response.xml" || fail "no fault for a malformed request"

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
