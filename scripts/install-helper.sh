#!/bin/sh
# Starts the privileged helper of a system-wide install from source (`sudo cmake --install BUILD`,
# which puts its systemd units in the system's unit folder and its polkit action in
# PREFIX/share/polkit-1/actions): the service manager reads the units again and listens on the
# helper's socket, and the helper checks its configuration. The Debian package does this itself.
# Run as root:
#
#   scripts/install-helper.sh [PREFIX]      (default /usr/local)
#
# The application's folder and everything above it must belong to root and be closed to writing by
# others: the helper trusts nothing else.
set -eu
prefix=${1:-/usr/local}
appid=org.pardle.Pardle
helperid="$appid.helper"
program="$prefix/lib/pardle/Pardle.app/Contents/MacOS/PardleHelper"
[ "$(id -u)" = 0 ] || { echo "install-helper: run as root" >&2; exit 1; }
[ -x "$program" ] || { echo "install-helper: no helper at $program (install first: sudo cmake --install BUILD --prefix $prefix)" >&2; exit 1; }
units=$(pkg-config --variable=systemdsystemunitdir systemd 2>/dev/null || echo /lib/systemd/system)
[ -f "$units/$helperid.service" ] || { echo "install-helper: no $units/$helperid.service" >&2; exit 1; }
if [ "$prefix" != /usr ] && [ -f "$prefix/share/polkit-1/actions/$helperid.policy" ]; then
  # polkit reads its actions from /usr/share/polkit-1/actions only.
  mkdir -p /usr/share/polkit-1/actions
  ln -sf "$prefix/share/polkit-1/actions/$helperid.policy" "/usr/share/polkit-1/actions/$helperid.policy"
fi
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify "$units/$helperid.socket" "$units/$helperid.service" || true
fi
if [ -d /run/systemd/system ]; then
  systemctl daemon-reload
  systemctl enable --now "$helperid.socket"
else
  echo "install-helper: systemd isn't running here; the units are in $units for when it is"
fi
"$program" --check-configuration
