#!/bin/sh
# Installs the Debian packages that building, running and testing hv need.
# Quiet and quick when everything is already present; safe to run again.
# Runs apt-get directly as root, through sudo otherwise.
set -e
PKGS="build-essential cmake ninja-build python3 clang-format
libx11-dev libxmu-dev libxtst-dev zlib1g-dev libcairo2-dev pkg-config libxy-dev libpugixml-dev
libgtest-dev libgmock-dev googletest libbenchmark-dev
gzip zip unzip ncompress
ghostscript librsvg2-bin xvfb xauth"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO=sudo
else
  echo "install-deps: not root and no sudo; install as root:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
