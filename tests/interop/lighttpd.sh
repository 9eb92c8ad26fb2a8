# Starting lighttpd on a free loopback port, for the scripts that serve the
# CGI program (sourced). The caller defines lighttpd_conf PORT, which writes
# the settings (and whatever depends on the port) and prints the file's name,
# and calls lighttpd_start PROBE_URL_PATH; then pid, port and base are set.
# lighttpd_stop ends the server. A port found free may be taken before
# lighttpd binds it, so a few are tried.
lighttpd_fetch() { python3 "$(dirname "${BASH_SOURCE[0]}")/fetch.py" "$@" 2>/dev/null; }

lighttpd_stop() {
  if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  fi
  pid=
}

lighttpd_start() {
  local probe=$1 conf _
  pid=
  for _ in 1 2 3 4 5; do
    port=$(lighttpd_fetch port)
    base="http://127.0.0.1:$port"
    conf=$(lighttpd_conf "$port")
    lighttpd -D -f "$conf" &
    pid=$!
    for _ in $(seq 50); do
      [ "$(lighttpd_fetch get "$base$probe" /dev/null)" = 200 ] && return 0
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    lighttpd_stop
  done
  return 1
}
