# Starting and stopping the demo web service for the run command (sourced by tools/run.sh).
#
# Before sourcing, set:
#   SERVICE_BIN  the vistrella-service program
#   DATA         its data folder: database, demo clips and logos, and the port it had last
#   SERVICE_OUT  where its standard output goes (the line with the address it listens on)
#   SERVICE_LOG  where its standard error goes (one line per request)
#
# start_service [service arguments...] starts it on loopback and sets service_pid and
# service_root ("http://127.0.0.1:PORT"); it returns 1 when the service did not come up.
# The port is the one of the last start while it is free, else a free one, so addresses
# the user saved from the service (a shared list added to User TV) keep working from one
# start to the next. stop_service stops it and waits for it.

SERVICE_PORT_FILE="$DATA/listen-port"  # the port of the last start
service_pid=""
service_root=""

stop_service() {
  if [ -n "$service_pid" ]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    service_pid=""
  fi
}

start_service() {
  service_root=""
  : >"$SERVICE_OUT"
  "$SERVICE_BIN" --data "$DATA" --listen 127.0.0.1:0 --port-file "$SERVICE_PORT_FILE" "$@" \
    >"$SERVICE_OUT" 2>>"$SERVICE_LOG" &
  service_pid=$!
  # The first start makes the demo clips with ffmpeg: that takes a while.
  local waited=0
  while [ "$waited" -lt 3000 ]; do
    service_root=$(sed -n 's|^listening \(http://127\.0\.0\.1:[0-9][0-9]*\)$|\1|p' "$SERVICE_OUT")
    [ -n "$service_root" ] && return 0
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
    waited=$((waited + 1))
  done
  stop_service
  return 1
}
