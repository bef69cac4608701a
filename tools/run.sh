#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh
bash tools/build.sh --target vistrella
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Vistrella on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/dist/vistrella "$@"
fi
exec build/dist/vistrella "$@"
