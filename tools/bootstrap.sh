#!/usr/bin/env bash
# Installs the Debian packages the player, its build and its tests need.
# Only packages that are missing are installed; nothing else is fetched.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # the fuzz targets: clang with libFuzzer and the sanitizers' runtime
  clang libclang-rt-14-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-multimedia-dev qt6-svg-dev
  qt6-qpa-plugins libqt6svg6 libqt6quickwidgets6
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-layouts
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtqml-xmllistmodel
  qml6-module-qtmultimedia
  # media: the playback engine, the scene's decoders, test media
  mplayer ffmpeg gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-libav
  # display: a virtual X server for machines without one, fonts
  xvfb xauth x11-utils fonts-dejavu-core
  openbox        # tests: a window manager on the virtual display, for the keyboard's way back to a window
  fonts-urw-base35  # URW Gothic: the about box's round geometric face
  # the password key: the system's keychain, the value's encryption
  qtkeychain-qt6-dev libsecret-1-0 libsodium-dev
  # a private session bus for the secret-store tests
  dbus-daemon
  libxml2-utils  # tests: xmllint checks that the written list files are well-formed XML
  openssl        # tests: a TLS server on loopback for https downloads
  # the maker's web service: its HTTP server, its SQLite database, and PostgreSQL for
  # instances sharing one database (the service tests start a private server of their
  # own); its password hashes use libsodium-dev, listed above
  qt6-httpserver-dev qt6-websockets-dev libqt6sql6-sqlite libqt6sql6-psql postgresql
  nginx          # bench_service: the same answer as a static file, beside the service
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
