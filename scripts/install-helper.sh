#!/bin/sh
# Installs the privileged helper of an installed Pardle application: its identity manifest, the
# systemd socket and service units (the socket starts the helper on demand) and the polkit action
# the helper checks its callers for. Run as root:
#
#   scripts/install-helper.sh <app folder, e.g. /usr/local/lib/pardle/Pardle.app> <app id> <team id>
#
# The application folder and everything above it must belong to root and be closed to writing by
# others: the helper trusts nothing else.
set -eu
app=${1:?app folder}
appid=${2:?app id}
team=${3:?team id}
here=$(cd "$(dirname "$0")/.." && pwd)
program="$app/Contents/MacOS/PardleHelper"
helperid="$appid.helper"
[ "$(id -u)" = 0 ] || { echo "install-helper: run as root" >&2; exit 1; }
[ -x "$program" ] || { echo "install-helper: no helper at $program" >&2; exit 1; }
umask 022
printf '{"identifier": "%s", "teamIdentifier": "%s"}\n' "$helperid" "$team" > "$program.identity"
chown root:root "$program.identity"
chmod 0644 "$program.identity"
units=/etc/systemd/system
mkdir -p "$units" /usr/share/polkit-1/actions
sed "s|@HELPER_ID@|$helperid|g" "$here/helper/install/helper.socket.in" > "$units/$helperid.socket"
sed "s|@HELPER_ID@|$helperid|g; s|@PROGRAM@|$program|g" "$here/helper/install/helper.service.in" > "$units/$helperid.service"
sed "s|@HELPER_ID@|$helperid|g" "$here/helper/install/helper.policy.in" > "/usr/share/polkit-1/actions/$helperid.policy"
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
