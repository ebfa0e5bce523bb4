#!/usr/bin/env bash
# Builds the application Pardle and starts it. It needs a display (an X11 or Wayland session);
# without one it says so, tells how to make pictures of the windows instead, and exits with 1.
# Arguments are passed on to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  cat >&2 <<'MESSAGE'
No display was found: neither DISPLAY nor WAYLAND_DISPLAY is set, so Pardle's window can't open.
Run it from a desktop session, or make pictures of its windows without a display:
  cmake --build build --target app_screenshots && build/app/bench/app_screenshots OUT
(writes PNGs of the main window into the folder OUT).
MESSAGE
  exit 1
fi
bash scripts/setup.sh --build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target Pardle >/dev/null
exec build/Pardle.app/Contents/MacOS/Pardle "$@"
