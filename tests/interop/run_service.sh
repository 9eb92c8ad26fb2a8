#!/usr/bin/env bash
# Serves the built report server through lighttpd on a free loopback port, as
# an installation would: the program with its settings outside the document
# root, run by a wrapper in the output folder, which lighttpd serves as the
# base address. Sanitizer reports of the program fail the test.
#   run_service.sh interop SERVER WRITE_AUTH SAMPLES WORK
#     the gSOAP and node clients, the four formats through real readers, and
#     one request on each of the Firebird and PostgreSQL servers (VLX_FB_*,
#     VLX_PG_*; skipped without them, except under CI)
#   run_service.sh reliability SERVER WRITE_AUTH SAMPLES WORK COUNT
#     COUNT requests at once, each with its own value
set -euo pipefail
mode=$1
server=$(realpath "$2")
write_auth=$(realpath "$3")
samples=$(realpath "$4")
work=$5
count=${6:-0}
here=$(cd "$(dirname "$0")" && pwd)
check() { /usr/bin/python3 "$here/service_check.py" "$@"; }
http() { python3 "$here/fetch.py" "$@" 2>/dev/null; }
fail() { echo "service: $*"; exit 1; }

for tool in lighttpd xmllint python3 qpdf pdftotext; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh)"
done

rm -rf "$work"
mkdir -p "$work/bin" "$work/cgi" "$work/reports" "$work/out" "$work/tmp" "$work/sanitizer" \
  "$work/envelopes" "$work/docs"
cp "$server" "$work/bin/VellixReportServer"
: >"$work/bin/vellix.dat"
cp "$samples/service_report.def" "$samples/sample.db" "$work/reports/"
cat >"$work/cgi/vlx.cgi" <<WRAPPER
#!/bin/sh
cd "$work/out" && exec "$work/bin/VellixReportServer"
WRAPPER
chmod +x "$work/cgi/vlx.cgi"

. "$here/lighttpd.sh"
trap lighttpd_stop EXIT

lighttpd_conf() {
  printf '[Lang]\nipserv=http://127.0.0.1:%s\n[Crypt]\nKey=interop-key-%s\n' "$1" "$RANDOM" \
    >"$work/bin/vlx.ini"
  cat >"$work/lighttpd.conf" <<CONF
server.modules = ("mod_alias", "mod_cgi", "mod_setenv")
server.document-root = "$work/out"
server.bind = "127.0.0.1"
server.port = $1
server.errorlog = "$work/lighttpd-error.log"
server.max-connections = 1024
alias.url = ("/cgi-bin/" => "$work/cgi/")
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = (".cgi" => "") }
setenv.add-environment = (
  "TMPDIR" => "$work/tmp",
  "ASAN_OPTIONS" => "log_path=$work/sanitizer/asan:detect_leaks=1",
  "LSAN_OPTIONS" => "suppressions=$here/../lsan.supp:print_suppressions=0",
  "UBSAN_OPTIONS" => "log_path=$work/sanitizer/ubsan:print_stacktrace=1:halt_on_error=1"
)
CONF
  echo "$work/lighttpd.conf"
}
lighttpd_start /cgi-bin/vlx.cgi/report1 ||
  { cat "$work/lighttpd-error.log" || true; fail "lighttpd did not start"; }
cgi="$base/cgi-bin/vlx.cgi"
soap="$cgi/soap/IIVellixReport"
echo "service: lighttpd serves $cgi"

# An authentication file for the sample over a database.
auth() {
  local dir=$1
  shift
  "$write_auth" "$work/bin/vlx.ini" "$dir/Auvellix.xml" soap_user=vlx "soap_password='s3nh@'" "$@"
}
auth "$work/reports" Drive=sqlite-3 "banco=$work/reports/sample.db"
source_for() { echo "vlx@'s3nh@'@$1@service_report.def@TITULO=$2@$3"; }

# Posts a request string; sets kind and text from the answer.
request() {
  check envelope "$1" "$work/envelopes/request-$2.xml"
  http post "$soap" "$work/envelopes/request-$2.xml" "$work/envelopes/response-$2.xml" >/dev/null
  read -r kind text < <(check answer "$work/envelopes/response-$2.xml")
}

# Fetches a linked document through lighttpd and reads it with its real reader.
fetch_and_read() {
  local link=$1 name
  shift
  case "$link" in "$base"/*) ;; *) fail "the link $link is not under $base" ;; esac
  name=$(basename "$link")
  [ "$(http get "$link" "$work/docs/$name")" = 200 ] || fail "cannot fetch $link"
  check read "$work/docs/$name" "$@" || fail "$name does not hold the report's texts"
}

if [ "$mode" = reliability ]; then
  check concurrent "$soap" "$work/out" "$count" "$(source_for "$work/reports" VALUE .pdf)" ||
    fail "the concurrent requests failed"
  left=$(find "$work/tmp" -mindepth 1 | wc -l)
  [ "$left" = 0 ] || fail "$left temporary files were left in TMPDIR"
else
  for tool in wsdl2h soapcpp2 node g++; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh)"
  done
  [ -d "$here/node/node_modules/soap" ] || fail "node packages missing (scripts/setup.sh)"

  for path in report1 report2 somewhere/else; do
    status=$(http get "$cgi/$path" "$work/body")
    [ "$status" = 200 ] && [ ! -s "$work/body" ] || fail "/$path gave $status"
  done
  [ "$(http get "$cgi/wsdl" "$work/list.html")" = 200 ] && grep -q IIVellixReport "$work/list.html" ||
    fail "the WSDL listing lacks the interface"
  wsdl="$work/service.wsdl"
  [ "$(http get "$cgi/wsdl/IIVellixReport" "$wsdl")" = 200 ] || fail "no WSDL"
  xmllint --noout "$wsdl" || fail "the WSDL is not well-formed"
  grep -q 'encoding="utf-8"' "$wsdl" || fail "the WSDL does not declare utf-8"

  ok=$(source_for "$work/reports" "João Número" .pdf)
  bad_password="vlx@wrong@$work/reports@service_report.def@.pdf"
  bad_extension="vlx@'s3nh@'@$work/reports@service_report.def@.p/x"

  (
    cd "$work/docs"
    wsdl2h -o service.h "$wsdl" >wsdl2h.log 2>&1 || { cat wsdl2h.log; exit 1; }
    soapcpp2 -j -C -x -I/usr/share/gsoap/import service.h >soapcpp2.log 2>&1 || { cat soapcpp2.log; exit 1; }
    g++ -std=c++17 -I. -o gsoap_service_client "$here/gsoap_service_client.cpp" soapC.cpp \
      soapIIVellixReportBindingProxy.cpp -lgsoap++
  ) || fail "building the gSOAP client failed"
  link=$("$work/docs/gsoap_service_client" "$work/envelopes" "$ok" "$bad_password" "$bad_extension") ||
    fail "the gSOAP client failed"
  fetch_and_read "$link" "João Número" "Aurora Bakery"
  echo "service: gSOAP client: link, rejection and fault"

  link=$(node "$here/node/service_client.js" "$cgi/wsdl/IIVellixReport" "$work/envelopes" \
    "$ok" "$bad_password" "$bad_extension") || fail "the node client failed"
  fetch_and_read "$link" "João Número" "Aurora Bakery"
  echo "service: node client: link, rejection and fault"

  for ext in .pdf .htm .xls .rtf; do
    request "$(source_for "$work/reports" "Título $ext" "$ext")" "format$ext"
    [ "$kind" = link ] || fail "$ext answered $kind $text"
    fetch_and_read "$text" "Título $ext" "Aurora Bakery" "Customer"
  done
  echo "service: the four formats hold the report's texts"

  rows=$(sqlite3 "$work/reports/sample.db" \
    "select 'insert into ORDERS values (' || ID || ', ''' || REGION || ''', ''' || replace(CUSTOMER, '''', '''''') || ''', ''' || ORDERED || ''', ' || AMOUNT || ');' from ORDERS;")
  create="create table ORDERS (ID integer not null primary key, REGION varchar(20) not null, CUSTOMER varchar(40) not null, ORDERED date not null, AMOUNT numeric(12,2) not null);"
  for db in postgresql firebird; do
    if [ "$db" = postgresql ]; then prefix=VLX_PG; protocol=postgresql-9; else prefix=VLX_FB; protocol=firebird-1.5; fi
    host_var=${prefix}_HOST
    if [ -z "${!host_var:-}" ]; then
      [ "${CI:-}" = true ] && fail "no $db server (tests/fixtures/services.d)"
      echo "service: no $db server, skipped"
      continue
    fi
    port_var=${prefix}_PORT user_var=${prefix}_USER password_var=${prefix}_PASSWORD database_var=${prefix}_DATABASE
    if [ "$db" = postgresql ]; then
      PGOPTIONS=--client-min-messages=warning PGPASSWORD=${!password_var} psql -q -h "${!host_var}" -p "${!port_var}" -U "${!user_var}" \
        -d "${!database_var}" -v ON_ERROR_STOP=1 \
        -c "drop table if exists ORDERS; $create" -c "$rows" >/dev/null || fail "loading PostgreSQL failed"
    else
      printf 'set autoddl on;\n%s\ncommit;\n' "$create" >"$work/fb.sql"
      printf '%s\ncommit;\n' "$rows" >>"$work/fb.sql"
      echo "drop table ORDERS; commit;" | isql-fb -q -u "${!user_var}" -p "${!password_var}" \
        "${!host_var}/${!port_var}:${!database_var}" >/dev/null 2>&1 || true
      isql-fb -q -bail -u "${!user_var}" -p "${!password_var}" -i "$work/fb.sql" \
        "${!host_var}/${!port_var}:${!database_var}" >/dev/null || fail "loading Firebird failed"
    fi
    mkdir -p "$work/reports-$db"
    cp "$work/reports/service_report.def" "$work/reports-$db/"
    auth "$work/reports-$db" "Drive=$protocol" "servidor=${!host_var}" "porta=${!port_var}" \
      "Usuario=${!user_var}" "password=${!password_var}" "banco=${!database_var}"
    request "$(source_for "$work/reports-$db" "Banco $db" .pdf)" "$db"
    [ "$kind" = link ] || fail "$db answered $kind $text"
    fetch_and_read "$text" "Banco $db" "Aurora Bakery" "Kestrel Bikes"
    echo "service: $db gives the same texts"
  done

  for f in "$work"/envelopes/*.xml; do
    xmllint --noout "$f" || fail "$(basename "$f") is not well-formed"
  done
fi

lighttpd_stop
if compgen -G "$work/sanitizer/*" >/dev/null; then
  cat "$work"/sanitizer/*
  fail "the CGI program reported sanitizer findings"
fi
echo "service: $mode passes"
