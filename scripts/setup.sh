#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent; run as root.
#   scripts/setup.sh           what the build needs and what the tests need (the test command)
#   scripts/setup.sh --build   what the build and the package need alone (scripts/package.sh,
#                              scripts/run.sh, scripts/scan.sh, the README's build from source)
set -euo pipefail

# The build: compilers and tools, the libraries the programs link, Qt, and what makes the package
# (dpkg-dev's dpkg-shlibdeps and dpkg-buildflags, file for CPack, lintian to check it).
build_packages=(
  build-essential cmake ninja-build pkg-config lld python3
  nlohmann-json3-dev libplist-dev libsqlite3-dev libicu-dev libfmt-dev
  libmount-dev libblkid-dev libsystemd-dev libunwind-dev libssl-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev qt6-base-dev-tools qt6-l10n-tools libqt6opengl6-dev libxkbcommon-dev
  libgl-dev
  dpkg-dev file lintian
)
# The tests: the compiler cache, clang and its sanitizers, the format check, GoogleTest and Google
# Benchmark, the tools the tests run or read (the Trash, D-Bus, polkit, systemd, a display, another
# file system, user namespaces), and the package step's clean Debian root and container.
test_packages=(
  ccache clang-format
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3
  trash-cli libglib2.0-bin desktop-file-utils appstream libxml2-utils
  procps iproute2 util-linux uidmap dbus dbus-daemon polkitd systemd
  xvfb xauth
  xfsprogs
  mmdebstrap systemd-container
)

packages=("${build_packages[@]}")
case "${1:-}" in
  --build) ;;
  '') packages+=("${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [--build]" >&2; exit 2 ;;
esac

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
