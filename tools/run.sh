#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo web service on loopback, points the
# program folder's settings at it (only the hosts the user has not set), gives a fresh
# program folder's Local Content and User TV the demo clips, and starts the player. The
# service stops when the player ends, however it ends. Arguments go to the player unchanged,
# but for a first --new-version: then the demo service announces a version newer than the
# player's, and the player's start asks for it, so its new-version notice shows.
set -euo pipefail
cd "$(dirname "$0")/.."
NEW_VERSION=""
if [ "${1:-}" = "--new-version" ]; then
  NEW_VERSION=yes
  shift
fi
bash tools/bootstrap.sh
bash tools/build.sh --target vistrella vistrella-service vistrella-hosts vistrella-demo-lists

DATA=build/service-data          # the service's database, demo clips and logos, made once
INI=build/dist/vistrella.ini     # the program folder's settings file
STATE="$DATA/hosts-written.ini"  # which [hosts] values this script wrote, which lists got the demo
SERVICE_OUT="$DATA/service.out"  # the line with the address it listens on
SERVICE_LOG="$DATA/service.log"  # one line per request
mkdir -p "$DATA"

SERVICE_BIN=build/dist/vistrella-service
# start_service and stop_service: on the port of the last start while it is free.
source tools/demo/demo-service.sh

# Once the service is gone, the hosts this script wrote are emptied again, so the player
# started on its own uses its built-in hosts rather than a port nobody listens on.
pointed=""
finish() {
  stop_service
  if [ -n "$pointed" ]; then
    build/tools/hosts/vistrella-hosts --ini "$INI" --state "$STATE" --clear || true
    pointed=""
  fi
}
trap finish EXIT
trap 'finish; trap - INT; kill -INT $$' INT
trap 'finish; exit 143' TERM HUP

# The version the service announces with --new-version: above the player's 1700.
service_arguments=()
hosts_arguments=()
if [ -n "$NEW_VERSION" ]; then
  service_arguments=(--latest-version 1800)
  hosts_arguments=(--version-check-now)
fi

echo "Starting the demo service (the first start makes its clips, which takes a moment)..." >&2
if start_service "${service_arguments[@]}"; then
  echo "Demo service at $service_root (its log: $SERVICE_LOG)." >&2
  pointed=yes
  build/tools/hosts/vistrella-hosts --ini "$INI" --state "$STATE" --root "$service_root" "${hosts_arguments[@]}" ||
    echo "Could not point $INI at the demo service; the player uses the hosts it has." >&2
  # Only while a list has no entries, and once: what the user deletes stays deleted.
  build/tools/demo/vistrella-demo-lists --program build/dist --state "$STATE" --media "$DATA/media" \
    --feed "$service_root/rss" ||
    echo "Could not give Local Content and User TV the demo clips; the player starts without them." >&2
else
  echo "The demo service did not start (see $SERVICE_LOG); starting the player without it." >&2
  tail -n 5 "$SERVICE_LOG" >&2 || true
  # Hosts this script wrote earlier would lead to a port nobody listens on.
  build/tools/hosts/vistrella-hosts --ini "$INI" --state "$STATE" --clear || true
fi

status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Vistrella on a virtual display (Xvfb)."
  xvfb-run -a -s "-screen 0 1280x800x24" build/dist/vistrella "$@" || status=$?
else
  build/dist/vistrella "$@" || status=$?
fi
exit "$status"
