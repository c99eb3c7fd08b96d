#!/bin/sh
# Installs the Debian packages that building, running and testing hv need.
# Quiet and quick when everything is already present; safe to run again.
set -e
PKGS="build-essential cmake ninja-build pkg-config python3
libx11-dev libxmu-dev libxtst-dev
libgtest-dev libgmock-dev googletest libbenchmark-dev
gzip zip unzip ncompress
ghostscript xvfb xauth x11-apps xdotool"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
