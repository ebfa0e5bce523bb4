#!/usr/bin/env bash
# The platform boundary: only platform/ calls the system. Fails when a source outside platform/
# includes a system header (<sys/...>, <unistd.h>, <fcntl.h>, <dirent.h>, <poll.h>, the socket and
# user-database headers, <signal.h>, <spawn.h>), other than the files listed below. Tests,
# benchmarks, test kits (testing/) and fuzz programs set up their fixtures with system calls and
# are not checked.
#   scripts/check-platform-boundary.sh [ROOT]   checks the tree at ROOT (by default this checkout)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Files that may call the system themselves, each with the measurement that shows a platform layer
# would cost on its path. None does today: the scanner's directory reads are in platform/files at no
# loss. A file that no longer needs its place is named in a note, to be taken off the list.
exceptions=()

pattern='^\s*#\s*include\s*<(sys/[^>]*|unistd\.h|fcntl\.h|dirent\.h|poll\.h|netinet/[^>]*|arpa/[^>]*|netdb\.h|pwd\.h|grp\.h|signal\.h|spawn\.h)>'
mapfile -t found < <(git ls-files '*.cpp' '*.h' | grep -v -E '^platform/|/tests/|/bench/|/testing/|^fuzz/' |
  xargs -r grep -l -E "$pattern" | sort)

declare -A allowed=()
for file in "${exceptions[@]}"; do allowed[$file]=1; done
status=0
for file in "${found[@]}"; do
  if [ -z "${allowed[$file]+x}" ]; then
    echo "platform-boundary: $file includes a system header; call the system through a platform/ layer:" >&2
    grep -n -E "$pattern" "$file" | sed 's/^/  /' >&2
    status=1
  fi
  unset "allowed[$file]"
done
for file in "${!allowed[@]}"; do
  echo "platform-boundary: note: $file no longer includes a system header; take it off the list" >&2
done
exit $status
