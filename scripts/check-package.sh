#!/usr/bin/env bash
# The package as a person installs it, on a clean Debian 12: makes a minbase root with Debian's own
# packages (mmdebstrap; systemd and D-Bus in it, to boot it later), installs the package there with
# apt, which brings every dependency from Debian, and checks as an ordinary user with no display
# that every program answers --help, --version and -V, that Pardle and PardleAgent name the missing
# display in one line, and that pardle-scan --json on a tree of hostile names is valid JSON
# (debian/tests/); then purges the package and checks that nothing of it is left. Then it installs
# the package again and boots the root with systemd-nspawn (systemd as PID 1, its own system bus,
# polkitd) and checks there, as an ordinary user, that the helper's socket is listening, that the
# helper answers its greeting with the package's version and refuses an administrator's move that
# polkit did not authorise (the item stays), and that a purge under systemd stops and forgets the
# socket and leaves nothing. Where this machine cannot run systemd-nspawn the boot is skipped, and
# says so.
#   scripts/check-package.sh [--build DIR] DEB
#     --build DIR  the build folder with the helper probe (default: build)
# The root is kept in PARDLE_PACKAGE_CACHE (default ~/.cache/pardle-package-check) for a week, with
# the packages apt downloaded for it, so a later run needs the network only for apt's lists.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build=build
while [ $# -gt 1 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: scripts/check-package.sh [--build DIR] DEB" >&2; exit 2; }
deb=$(realpath "$1")
probe="$build/pardle-helper-probe"
[ -x "$probe" ] || { echo "check-package: no $probe (cmake --build $build --target pardle-helper-probe)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "check-package: run it as root (it makes and boots a Debian root)" >&2; exit 2; }
version=$(dpkg-deb -f "$deb" Version)
say() { echo "check-package: $*" >&2; }
started=$SECONDS

work=$(mktemp -d "${TMPDIR:-/var/tmp}/pardle-package-check.XXXXXX")
root="$work/root"
# PARDLE_PACKAGE_CHECK_KEEP=1 keeps the root for a look.
trap '[ "${PARDLE_PACKAGE_CHECK_KEEP:-}" = 1 ] && say "kept $work" || rm -rf --one-file-system "$work"' EXIT

# The minbase root, made anew when it is missing or older than a week (Debian's updates).
cache=${PARDLE_PACKAGE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pardle-package-check}
mkdir -p "$cache/archives/partial" 2>/dev/null || cache="$work/cache"
mkdir -p "$cache/archives/partial"
tarball="$cache/bookworm-minbase.tar"
if [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
  say "making a Debian 12 minbase root in $tarball"
  mmdebstrap --quiet --format=tar --variant=minbase --include=systemd-sysv,dbus bookworm "$tarball.new" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main"
  mv "$tarball.new" "$tarball"
fi
mkdir "$root"
tar -C "$root" -xf "$tarball"
mkdir "$root/check"
cp "$deb" "$root/check/pardle.deb"
cp debian/tests/command-lines.sh debian/tests/scan-json.sh "$probe" "$root/check/"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# in_root <script>: runs a script in the root as in a chroot, with /proc, /dev and the cache of
# downloaded packages mounted in a mount namespace of its own (gone when the script ends).
in_root() {
  unshare --mount --propagation private /bin/sh -euc '
    root=$1 cache=$2 script=$3
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --bind "$cache/archives" "$root/var/cache/apt/archives"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive /bin/sh -euc "$script"
  ' in-root "$root" "$cache" "$1"
}

# ---- installed, checked and purged ----
say "installing $(basename "$deb") with apt"
in_root '
  apt-get update -qq
  apt-get install -y -qq /check/pardle.deb >/check/apt-install.log 2>&1 || { cat /check/apt-install.log; exit 1; }
  useradd --create-home --shell /bin/sh tester
  dpkg -L pardle >/check/files
'
# What apt took from Debian: every dependency, none from elsewhere.
grep -q "^Setting up pardle ($version)" "$root/check/apt-install.log" || { say "apt did not set up pardle $version"; exit 1; }

say "checking the installed programs as an ordinary user without a display"
in_root "
  runuser -u tester -- sh /check/command-lines.sh /usr/bin/Pardle /usr/bin/PardleAgent /usr/bin/pardle-scan \
    /usr/lib/pardle/Pardle.app/Contents/MacOS/PardleHelper '$version'
  sh /check/scan-json.sh /usr/bin/pardle-scan /check/scan.json tester
"
python3 debian/tests/check-scan-json.py "$root/check/scan.json"

# Nothing of the package is left after a purge: none of its files, no state, no unit links, no
# record in dpkg's database, no file or folder anywhere named after it (the tester's home aside).
cat >"$root/check/left.sh" <<'LEFT'
if dpkg-query -W -f='${db:Status-Abbrev}' pardle 2>/dev/null | grep -q '^[a-z][^n]'; then
  echo "dpkg still knows pardle: $(dpkg-query -W -f='${db:Status-Abbrev}' pardle)"
  exit 1
fi
while read -r file; do
  if [ -e "$file" ] && ! [ -d "$file" ]; then echo "left behind: $file"; exit 1; fi
done </check/files
left=$(find / -xdev \( -path /check -o -path /home/tester \) -prune -o -iname '*pardle*' -print)
[ -z "$left" ] || { echo "left behind:"; echo "$left"; exit 1; }
LEFT
say "purging the package"
in_root '
  apt-get purge -y -qq pardle >/check/apt-purge.log 2>&1 || { cat /check/apt-purge.log; exit 1; }
  sh /check/left.sh
'
say "installed, checked and purged without a trace ($((SECONDS - started)) s)"

# ---- booted ----
if ! command -v systemd-nspawn >/dev/null; then
  say "SKIPPED the boot: systemd-nspawn is not installed (Debian's systemd-container)"
  exit 0
fi
if ! reason=$(systemd-nspawn --quiet --register=no --keep-unit --private-network -D "$root" /bin/true 2>&1); then
  say "SKIPPED the boot: this machine can't run systemd-nspawn: $reason"
  exit 0
fi

# The check runs as a service once the system has started, then powers the container off.
cat >"$root/check/booted.sh" <<'CHECK'
#!/bin/sh
# Runs inside the booted root (package-check.service); writes "passed" to /check/result.
set -u
exec >/check/booted.log 2>&1
fail() { echo "FAILED: $*"; journalctl -b --no-pager -n 80; systemctl poweroff; exit 1; }
state=$(systemctl is-system-running --wait)
echo "system: $state"
[ "$state" = running ] || { systemctl --failed --no-pager; fail "the system is $state"; }
socket=org.pardle.Pardle.helper.socket
[ "$(systemctl is-enabled $socket)" = enabled ] || fail "the helper's socket is not enabled"
[ "$(systemctl is-active $socket)" = active ] || fail "the helper's socket is not listening"
[ -S /run/org.pardle.Pardle.helper/socket ] || fail "no socket at /run/org.pardle.Pardle.helper/socket"
# An item of root's that only an administrator may move.
install -m 600 /dev/null /var/cache/administrators-item
runuser -u tester -- /check/pardle-helper-probe org.pardle.Pardle /var/cache/administrators-item >/check/probe.out 2>&1
code=$?
cat /check/probe.out
[ "$code" = 0 ] || fail "the helper did not answer and refuse as it should (status $code)"
grep -q "^greeting: $VERSION " /check/probe.out || fail "the greeting is not of version $VERSION"
[ -e /var/cache/administrators-item ] || fail "the item moved without an administrator"
# The refusal was polkit's: polkit starts on the helper's first question (a helper that refused
# everything would pass the lines above).
[ "$(systemctl is-active polkit.service)" = active ] || fail "polkit was not asked: the helper refused before asking it"
echo "polkit answered the helper"
rm -f /var/cache/administrators-item
# A purge under systemd stops the socket and forgets its units.
apt-get purge -y -qq pardle >/check/apt-purge-booted.log 2>&1 || { cat /check/apt-purge-booted.log; fail "the purge failed"; }
[ -z "$(systemctl list-unit-files --no-legend 'org.pardle*')" ] || fail "systemd still knows the helper's units"
[ ! -e /run/org.pardle.Pardle.helper/socket ] || fail "the helper's socket is still there"
left=$(sh /check/left.sh) || fail "$left"
echo passed >/check/result
systemctl poweroff
CHECK
sed -i "s|\$VERSION|$version|g" "$root/check/booted.sh"
chmod +x "$root/check/booted.sh"
cat >"$root/etc/systemd/system/package-check.service" <<'UNIT'
[Unit]
Description=Checks the installed package once the system has started
After=multi-user.target

[Service]
Type=simple
ExecStart=/check/booted.sh
UNIT
in_root '
  dpkg -i /check/pardle.deb >/check/dpkg-install.log 2>&1 || { cat /check/dpkg-install.log; exit 1; }
  ln -s /etc/systemd/system/package-check.service /etc/systemd/system/multi-user.target.wants/
  systemctl mask console-getty.service apt-daily.timer apt-daily-upgrade.timer >/dev/null 2>&1
'
say "booting the root with systemd-nspawn"
code=0
timeout 180 systemd-nspawn --quiet --boot --register=no --keep-unit --private-network -D "$root" \
  </dev/null >"$work/nspawn.log" 2>&1 || code=$?
if [ "$(cat "$root/check/result" 2>/dev/null)" != passed ]; then
  say "the booted check failed (systemd-nspawn exited with $code):"
  cat "$root/check/booted.log" >&2 2>/dev/null || tail -n 40 "$work/nspawn.log" >&2
  exit 1
fi
sed 's/^/  /' "$root/check/booted.log" >&2
say "booted: the helper answered its greeting and refused the move no administrator allowed; purged under systemd ($((SECONDS - started)) s in all)"
