#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent; run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  clang libclang-rt-14-dev lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libplist-dev libsqlite3-dev libicu-dev libfmt-dev
  libmount-dev libblkid-dev libsystemd-dev libunwind-dev libcurl4-openssl-dev libssl-dev sqlite3
  qt6-base-dev qt6-charts-dev qt6-svg-dev qt6-base-dev-tools qt6-l10n-tools libqt6opengl6-dev libxkbcommon-dev python3
  libgl-dev
  trash-cli libglib2.0-bin desktop-file-utils appstream libxml2-utils file
  lintian
  procps iproute2 util-linux uidmap dbus dbus-daemon polkitd systemd
  xvfb xauth
  xfsprogs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
